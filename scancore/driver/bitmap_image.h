// The 8-bit bitmap file image that scancore hands out: 1078 bytes of headers and grey
// palette, then the rows bottom first, each padded to a multiple of 4 bytes.
#pragma once

#include "platform/grey_bitmap.h"

#include <cstddef>
#include <cstdint>

namespace scancore {

inline constexpr int kBitmapHeaderBytes = static_cast<int>(vz::kGreyBitmapHeaderBytes);

constexpr std::size_t bitmapFileBytes(int width, int height) {
    return vz::bmpStride(static_cast<std::size_t>(width)) * static_cast<std::size_t>(height) + kBitmapHeaderBytes;
}

// File header ("BM", reserved word "kq"), info header (19680 pixels per metre), the
// palette (i, i, i, 0) and the rows of a top-first grey image, padding zero-filled, into
// the bitmapFileBytes of `out`.
void writeBitmap(std::uint8_t* out, const std::uint8_t* pixels, int width, int height);

} // namespace scancore
