// The capture dialogs behind the factory of capture_dialog_factory.h.
#pragma once

#include "app/core/capture_dialog_factory.h"

namespace vz::capture {

// Installs the factory that opens the dialog of each scanner family (the program calls
// this once at start; tests install fakes instead).
void installCaptureDialogs();

} // namespace vz::capture
