#include "capture/multifinger/multifinger_dialog_entry.h"

namespace vz::capture {

std::unique_ptr<CaptureDialog> openMultiFingerDialog(const FingerCaptureRequest&, QWidget*)
{
    return nullptr;
}

} // namespace vz::capture
