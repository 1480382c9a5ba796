#include "capture/multilibrary/multilibrary_dialog_entry.h"

#include "capture/multilibrary/multilibrary_dialog.h"
#include "platform/paths.h"

namespace vz::capture {
namespace {

class MultiLibraryCapture : public CaptureDialog {
public:
    explicit MultiLibraryCapture(std::unique_ptr<CDlgCapture> dialog) : dialog_(std::move(dialog)) {}
    bool run() override { return dialog_->exec() == QDialog::Accepted; }

private:
    std::unique_ptr<CDlgCapture> dialog_;
};

} // namespace

std::unique_ptr<CDlgCapture> makeMultiLibraryDialog(const FingerCaptureRequest& request, const LibraryFiles& files,
                                                    QWidget* parent)
{
    auto source = makeFingerprintSource(request.scannerSetting, files);
    const auto folder = workFolder();
    if (!source || !folder)
        return nullptr;
    auto station = std::make_unique<CaptureStation>(std::move(source), request.areaBasePath.toStdString(), *folder);
    return std::make_unique<CDlgCapture>(request.fingerName, std::move(station), parent);
}

std::unique_ptr<CaptureDialog> openMultiLibraryDialog(const FingerCaptureRequest& request, QWidget* parent)
{
    auto dialog = makeMultiLibraryDialog(request, LibraryFiles::defaults(), parent);
    if (!dialog)
        return nullptr;
    return std::make_unique<MultiLibraryCapture>(std::move(dialog));
}

} // namespace vz::capture
