// The bitmap files of Fp_SaveImage: 8-bit with a grey palette or 24-bit, rows bottom
// first, marked "kq" in the file header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scanwire {

// The whole file for width x height grey pixels (top row first) at 8 or 24 bits per
// pixel; empty when it would not fit the format's 32-bit sizes.
std::vector<std::uint8_t> bitmapFile(const std::uint8_t* pixels, int width, int height, int bitsPerPixel);

// Writes `bytes` to `path` under a temporary name first, so that a failed write leaves
// no partial file and never replaces an existing one.
bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace scanwire
