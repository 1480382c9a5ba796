// Raw camera frames to 24-bit images.
#pragma once

#include "capture/photo/camera_frame.h"

#include <utility>

namespace vz::capture {

// Frames larger than this either way are refused before anything is allocated.
inline constexpr int kMaxFrameSide = 8192;

// The bytes a frame of `layout` needs at least; 0 for a layout that cannot be
// converted (no size, a row pitch shorter than a row, a side above the limit).
// An MJPEG frame carries its own size: any layout with a size needs 1 byte.
std::size_t minimumFrameBytes(const FrameLayout& layout);

// Converts the frame into `out` at the frame's size, rows top first, reusing its
// storage. False (and `out` empty) when the buffer is shorter than its layout needs
// or does not decode.
bool convertFrame(const RawFrame& frame, CameraImage& out);

// The size a width x height image is reduced to by fitImage.
std::pair<int, int> fittedSize(int width, int height, int maxWidth, int maxHeight);

// `in` reduced to fit inside maxWidth x maxHeight with its aspect kept (nearest pixel);
// an image that fits is copied as it is.
void fitImage(const CameraImage& in, int maxWidth, int maxHeight, CameraImage& out);

} // namespace vz::capture
