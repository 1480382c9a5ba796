// How the factory opens this family's capture dialog.
#pragma once

#include "app/core/capture_dialog_factory.h"
#include "capture/multilibrary/fingerprint_source.h"

class CDlgCapture;

namespace vz::capture {

// The dialog of the request's scanner setting over the libraries `files` names; nullptr for a
// setting this dialog does not serve, or without a work folder.
std::unique_ptr<CDlgCapture> makeMultiLibraryDialog(const FingerCaptureRequest& request, const LibraryFiles& files,
                                                    QWidget* parent);

// The modal dialog for one finger or area; nullptr when it cannot be opened.
std::unique_ptr<CaptureDialog> openMultiLibraryDialog(const FingerCaptureRequest& request, QWidget* parent);

} // namespace vz::capture
