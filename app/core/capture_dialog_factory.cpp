#include "app/core/capture_dialog_factory.h"

namespace vz::capture {
namespace {

class NoDialogs : public CaptureDialogFactory {
public:
    std::unique_ptr<CaptureDialog> fingerDialog(const FingerCaptureRequest&, QWidget*) override
    {
        return nullptr;
    }
    std::unique_ptr<CaptureDialog> photoDialog(const PhotoRequest&, QWidget*) override
    {
        return nullptr;
    }
};

NoDialogs noDialogs;
CaptureDialogFactory* installed = &noDialogs;

} // namespace

CaptureFamily captureFamilyOf(int scannerSetting)
{
    switch (scannerSetting) {
    case 3: return CaptureFamily::LiveScan;
    case 5: return CaptureFamily::Sensor;
    case 8: return CaptureFamily::MultiFinger;
    default: return scannerSetting > 8 ? CaptureFamily::None : CaptureFamily::MultiLibrary;
    }
}

CaptureDialogFactory& captureDialogFactory()
{
    return *installed;
}

CaptureDialogFactory* setCaptureDialogFactory(CaptureDialogFactory* factory)
{
    CaptureDialogFactory* previous = installed == &noDialogs ? nullptr : installed;
    installed = factory ? factory : &noDialogs;
    return previous;
}

} // namespace vz::capture
