// How the factory opens this family's capture dialog.
#pragma once

#include "app/core/capture_dialog_factory.h"

namespace vz::capture {

// The modal dialog for one finger or area; nullptr when it cannot be opened.
std::unique_ptr<CaptureDialog> openLiveScanDialog(const FingerCaptureRequest& request, QWidget* parent);

} // namespace vz::capture
