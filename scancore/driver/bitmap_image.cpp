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

static_assert(kBitmapHeaderBytes == vz::kGreyBitmapHeaderBytes);

} // namespace

void writeBitmapHeader(std::uint8_t* out, int width, int height) {
    vz::writeGreyBitmapHeaders(out, width, height, kScannerLayout);
}

void writeBitmap(std::uint8_t* out, const std::uint8_t* pixels, int width, int height) {
    vz::writeGreyBitmap(std::span<std::uint8_t>(out, bitmapFileBytes(width, height)), pixels, width, height,
                        kScannerLayout);
}

} // namespace scancore
