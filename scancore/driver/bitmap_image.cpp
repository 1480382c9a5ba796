#include "scancore/driver/bitmap_image.h"

#include "platform/grey_bitmap.h"

#include <span>

namespace scancore {
namespace {

// About 500 dpi, and "kq" in the second reserved word: how hosts tell the scanner's files.
constexpr vz::BmpWriteLayout kScannerLayout{
    .pixelsPerMetre = 19680,
    .reserved = {0, 0, 'k', 'q'},
    .imageBytesField = true,
};

} // namespace

void writeBitmap(std::uint8_t* out, const std::uint8_t* pixels, int width, int height) {
    vz::writeGreyBitmap(std::span<std::uint8_t>(out, bitmapFileBytes(width, height)), pixels, width, height,
                        kScannerLayout);
}

} // namespace scancore
