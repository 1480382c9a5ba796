// How the factory opens the photo dialog.
#pragma once

#include "app/core/capture_dialog_factory.h"

namespace vz::capture {

// The modal photo dialog for one record; nullptr when it cannot be opened.
std::unique_ptr<CaptureDialog> openPhotoDialog(const PhotoRequest& request, QWidget* parent);

} // namespace vz::capture
