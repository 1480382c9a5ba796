#include "capture/capture_dialogs.h"

#include "capture/livescan/livescan_dialog_entry.h"
#include "capture/multifinger/multifinger_dialog_entry.h"
#include "capture/multilibrary/multilibrary_dialog_entry.h"
#include "capture/photo/photo_dialog_entry.h"
#include "capture/sensor/sensor_dialog_entry.h"

namespace vz::capture {
namespace {

class FamilyDialogs : public CaptureDialogFactory {
public:
    std::unique_ptr<CaptureDialog> fingerDialog(const FingerCaptureRequest& request,
                                                QWidget* parent) override
    {
        switch (request.family) {
        case CaptureFamily::LiveScan: return openLiveScanDialog(request, parent);
        case CaptureFamily::Sensor: return openSensorDialog(request, parent);
        case CaptureFamily::MultiFinger: return openMultiFingerDialog(request, parent);
        case CaptureFamily::MultiLibrary: return openMultiLibraryDialog(request, parent);
        case CaptureFamily::None: break;
        }
        return nullptr;
    }
    std::unique_ptr<CaptureDialog> photoDialog(const PhotoRequest& request, QWidget* parent) override
    {
        return openPhotoDialog(request, parent);
    }
};

} // namespace

void installCaptureDialogs()
{
    static FamilyDialogs dialogs;
    setCaptureDialogFactory(&dialogs);
}

} // namespace vz::capture
