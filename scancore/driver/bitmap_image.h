// The 8-bit bitmap file image that scancore hands out: 1078 bytes of headers and grey
// palette, then the rows bottom first, each padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scancore {

inline constexpr int kBitmapHeaderBytes = 1078;

constexpr int bitmapRowBytes(int width) { return (width + 3) & ~3; }
constexpr std::size_t bitmapFileBytes(int width, int height) {
    return static_cast<std::size_t>(bitmapRowBytes(width)) * height + kBitmapHeaderBytes;
}

// File header ("BM", reserved word "kq"), info header (19680 pixels per metre) and the
// palette (i, i, i, 0).
void writeBitmapHeader(std::uint8_t* out, int width, int height);
// Header and rows of a top-first grey image, padding zero-filled.
void writeBitmap(std::uint8_t* out, const std::uint8_t* pixels, int width, int height);

} // namespace scancore
