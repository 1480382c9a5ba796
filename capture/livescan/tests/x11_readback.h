// What an X window shows, read back from the server (XGetImage), children included.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace vz::capture::testing {

// The green channel of every pixel, rows top first; empty when the window cannot be read.
std::vector<std::uint8_t> windowGreys(unsigned long window, int width, int height);
QImage windowImage(unsigned long window, int width, int height);

} // namespace vz::capture::testing
