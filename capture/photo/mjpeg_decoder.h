// One MJPEG frame (a JPEG image, often without its Huffman tables) to 24-bit RGB.
#pragma once

#include "capture/photo/camera_frame.h"

#include <cstddef>
#include <cstdint>

namespace vz::capture {

// Decodes into `out` (rows top first), reusing its storage. False for data that is
// no JPEG image or is larger than maxSide either way; `out` is then empty.
bool decodeMjpeg(const std::uint8_t* data, std::size_t size, int maxSide, CameraImage& out);

} // namespace vz::capture
