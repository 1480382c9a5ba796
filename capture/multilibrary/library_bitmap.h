// Bitmap files written by an outside library: checked before they are turned and used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vz::capture {

// True for an 8-bit BMP with the 40-byte info header, a 256-entry palette, pixels at byte
// 1078, bottom-up rows of an accepted size, and all its rows present.
bool isAcceptedGreyBitmap(const std::vector<std::uint8_t>& file);

// Checks `file` (a temporary file of the work folder), turns it by 180 degrees in place and
// renames it onto `workImage`. `file` is gone afterwards either way; false when refused.
bool storeTurnedBitmap(const std::filesystem::path& file, const std::filesystem::path& workImage);

} // namespace vz::capture
