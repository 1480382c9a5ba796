// A camera image as a 24-bit BMP file, the form photos are stored in.
#pragma once

#include "capture/photo/camera_frame.h"

#include <filesystem>

namespace vz::capture {

// Writes `image` as a bottom-up 24-bit BMP. The file is written under a temporary
// name and renamed into place, so a failed write leaves the old file. False then.
bool writeBmp24(const std::filesystem::path& file, const CameraImage& image);

} // namespace vz::capture
