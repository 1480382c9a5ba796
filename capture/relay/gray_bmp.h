// The grey BMP files of every capture path, and the program's enhancement tone curve.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace vz::capture {

// The enhancement switch: on at program start; the live-scan dialog's "图像增强" sets it,
// constructing the multi-finger dialog clears it.
extern std::atomic<int> enhancementSwitch;

// One pixel through the tone curve.
std::uint8_t enhanceGrey(std::uint8_t v);

// Writes `width` x `height` bytes (rows top first, no fill) as an 8-bit grey BMP: bottom-up
// rows padded to a multiple of 4, palette entries i, i, i, 255. With the enhancement switch
// on, the caller's pixels are first put through the tone curve in place. The file is written
// under a temporary name and renamed into place, so a reader never sees half of it.
// 1 when written, 0 when the file cannot be written (the pixels are then left as they were).
int WriteGrayBmp(const std::filesystem::path& path, std::uint8_t* pixels, int width, int height);

} // namespace vz::capture
