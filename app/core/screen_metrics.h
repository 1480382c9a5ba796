// Screen measures in one place: the scale by screen DPI and dialog units.
#pragma once

#include <string>

namespace vz::app {

// 1.25 at 120 DPI, 1.5 at 144, 1.75 at 168, 2.0 at 192, else 1.0.
double dpiFactor(int dpi);
// "AppData/logo.jpg", or the DPI's "logo@150.jpg" and so on.
std::string logoFileName(int dpi);

// Dialog units of the 9-point dialog font in pixels at 96 DPI.
inline constexpr double kPixelsPerDialogUnitX = 1.5;
inline constexpr double kPixelsPerDialogUnitY = 1.625;
inline int dluX(int units) { return static_cast<int>(units * kPixelsPerDialogUnitX + 0.5); }
inline int dluY(int units) { return static_cast<int>(units * kPixelsPerDialogUnitY + 0.5); }

} // namespace vz::app
