#include "capture/photo/photo_dialog_entry.h"

namespace vz::capture {

std::unique_ptr<CaptureDialog> openPhotoDialog(const PhotoRequest&, QWidget*)
{
    return nullptr;
}

} // namespace vz::capture
