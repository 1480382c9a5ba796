/*
 * Wraps the capture dialog for callers that know only the general capture interface, and fills its
 * setup from the request.
 */
#include "capture/multifinger/multifinger_dialog_entry.h"

#include "capture/multifinger/multifinger_dialog.h"
#include "platform/paths.h"

namespace vz::capture {
namespace {

class MultiFingerDialog : public CaptureDialog {
public:
    // Building the wrapper already opens the device; run() only shows the window.
    MultiFingerDialog(MultiFingerSetup setup, QWidget* parent) : dialog_(std::move(setup), parent) {}
    // The fingers are already in the record when the dialog closes.
    bool run() override
    {
        dialog_.exec();
        return false;
    }

private:
    CDlgCapFinger4 dialog_;
};

} // namespace

std::unique_ptr<CaptureDialog> openMultiFingerDialog(const FingerCaptureRequest& request, QWidget* parent)
{
    MultiFingerSetup setup;
    const std::filesystem::path base = request.areaBasePath.toStdString();
    // A base of "/work/case/area" gives "/work/case". A bare name has no folder, so the general
    // work folder is used if there is one.
    if (base.has_parent_path()) {
        setup.workFolder = base.parent_path();
    } else if (const auto work = workFolder()) {
        setup.workFolder = *work;
    }
    setup.recordFolder = request.recordFolder.toStdString();
    setup.position = request.position;
    return std::make_unique<MultiFingerDialog>(std::move(setup), parent);
}

} // namespace vz::capture
