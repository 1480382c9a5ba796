// Screen measures in one place: the dialogs' .ui files are laid out for 96 DPI
// and every measure the code sets is scaled by this factor.
#pragma once

#include <string>

namespace vz::app {

// 1.25 at 120 DPI, 1.5 at 144, 1.75 at 168, 2.0 at 192, else 1.0.
double dpiFactor(int dpi);
// "AppData/logo.jpg", or the DPI's "logo@150.jpg" and so on.
std::string logoFileName(int dpi);

} // namespace vz::app
