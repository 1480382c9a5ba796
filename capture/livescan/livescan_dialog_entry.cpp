#include "capture/livescan/livescan_dialog_entry.h"

namespace vz::capture {

std::unique_ptr<CaptureDialog> openLiveScanDialog(const FingerCaptureRequest&, QWidget*)
{
    return nullptr;
}

} // namespace vz::capture
