#include "capture/livescan/livescan_dialog_entry.h"

#include "capture/livescan/capture_finger2_dialog.h"
#include "capture/relay/relay_binding.h"

namespace vz::capture {
namespace {

class LiveScanCapture : public CaptureDialog {
public:
    LiveScanCapture(const FingerCaptureRequest& request, QWidget* parent) : request_(request), parent_(parent) {}
    bool run() override
    {
        CDlgCapFinger2 dialog(request_.fingerName, request_.existingImage, request_.areaBasePath, parent_);
        return dialog.exec() == QDialog::Accepted;
    }

private:
    FingerCaptureRequest request_;
    QWidget* parent_;
};

} // namespace

std::unique_ptr<CaptureDialog> openLiveScanDialog(const FingerCaptureRequest& request, QWidget* parent)
{
    // The setting may have become 3 after the start, or the relay was missing then.
    if (!liveScanRelayBound() && LoadLiveScanRelay() != 1)
        return nullptr;
    return std::make_unique<LiveScanCapture>(request, parent);
}

} // namespace vz::capture
