#include "capture/multilibrary/multilibrary_dialog_entry.h"

namespace vz::capture {

std::unique_ptr<CaptureDialog> openMultiLibraryDialog(const FingerCaptureRequest&, QWidget*)
{
    return nullptr;
}

} // namespace vz::capture
