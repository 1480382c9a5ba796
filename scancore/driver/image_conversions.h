// Conversions between raw 8-bit rows, scancore's bitmap file images and WSQ, and the
// bitmap files the library writes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scancore {

// Code of LIVESCAN_WSQToBitmap for data the codec cannot decode: the caller's data is not
// a WSQ image. Negative, so that no host takes it for success.
inline constexpr int kWsqDecodeFailed = -1;
// The codec's bit rate for compression ratio 1 (ratios 1..40 divide it).
inline constexpr double kWsqBaseBitrate = 7.5;
inline constexpr int kWsqPixelsPerInch = 500;
// LIVESCAN_WSQToBitmap decodes into a work area of this many pixels at most.
inline constexpr std::size_t kWsqWorkPixels = 0x510000;

// Replaces the file with `bytes` whole; false when it cannot be written, the old
// file (or none) then staying as it was.
bool writeWholeFile(const char* fileName, const std::uint8_t* data, std::size_t bytes);

} // namespace scancore
