#include "scancore/driver/bitmap_image.h"

#include <cstring>

namespace scancore {
namespace {

void put16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

} // namespace

void writeBitmapHeader(std::uint8_t* out, int width, int height) {
    const std::uint32_t image = static_cast<std::uint32_t>(bitmapRowBytes(width)) * height;
    std::memset(out, 0, 54);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, image + kBitmapHeaderBytes);
    out[8] = 'k';
    out[9] = 'q';
    put32(out + 10, kBitmapHeaderBytes);
    put32(out + 14, 40);
    put32(out + 18, static_cast<std::uint32_t>(width));
    put32(out + 22, static_cast<std::uint32_t>(height));
    put16(out + 26, 1);
    put16(out + 28, 8);
    put32(out + 34, image);
    put32(out + 38, 19680);
    put32(out + 42, 19680);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* e = out + 54 + 4 * i;
        e[0] = e[1] = e[2] = static_cast<std::uint8_t>(i);
        e[3] = 0;
    }
}

void writeBitmap(std::uint8_t* out, const std::uint8_t* pixels, int width, int height) {
    writeBitmapHeader(out, width, height);
    const int row = bitmapRowBytes(width);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* target = out + kBitmapHeaderBytes + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(target, pixels + static_cast<std::size_t>(y) * width, width);
        std::memset(target + width, 0, row - width);
    }
}

} // namespace scancore
