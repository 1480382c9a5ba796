#include "scancore/driver/image_conversions.h"

#include "scancore/driver/bitmap_image.h"
#include "scancore/driver/device_session.h"
#include "scancore/wsq/wsq.h"

#include "platform/atomic_file.h"
#include "platform/grey_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace scancore {
namespace {

constexpr int kMinWsqInput = 1024;
constexpr int kMinBitmapOutput = 5174;  // a 64 x 64 bitmap
constexpr int kMinWsqSide = 4, kMaxWsqSide = 2304;
constexpr long long kMinTexture = 8000;

// LIVESCAN_BmpToRaw copies whole stored rows, so it takes only rows without padding,
// inside the caller's size; the other header fields are not its concern.
constexpr vz::GreyBitmapRules kRawRowsRules{
    .maxWidth = std::numeric_limits<int>::max(),
    .maxHeight = std::numeric_limits<int>::max(),
    .exactPixelOffset = true,
    .strictInfoHeader = false,
    .greyPalette = false,
    .widthMultipleOf4 = true,
};

// LIVESCAN_BitmapToWSQ is given no size: the bitmap is taken to be as long as its header says.
constexpr vz::GreyBitmapRules kWsqInputRules{
    .maxWidth = kMaxWsqSide,
    .maxHeight = kMaxWsqSide,
    .exactPixelOffset = false,
    .strictInfoHeader = false,
    .greyPalette = false,
};

std::optional<vz::GreyBitmapView> viewWsqInput(const std::uint8_t* bitmap) {
    const auto header = vz::readBmpHeader(std::span(bitmap, vz::kBmpHeadersBytes));
    if (!header)
        return std::nullopt;
    auto view = vz::viewGreyBitmap(std::span(bitmap, header->fileBytes), kWsqInputRules);
    if (!view || view->width < kMinWsqSide || view->height < kMinWsqSide)
        return std::nullopt;
    return view;
}

} // namespace

bool writeWholeFile(const char* fileName, const std::uint8_t* data, std::size_t bytes) {
    return vz::writeFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(data), bytes));
}

} // namespace scancore

using namespace scancore;

extern "C" {

VZ_EXPORT int VZ_CALL LIVESCAN_RawToBmp(const unsigned char* raw, int width, int height, unsigned char* bitmap,
                                        int size) {
    // The rows are padded to 4 bytes, so the bitmap needs more than width x height + 1078
    // bytes when the width is not a multiple of 4.
    if (width < 4 || height < 4 || !raw || !bitmap)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const std::size_t bytes = vz::greyBitmapFileBytes(width, height);
    if (bytes == 0 || bytes > static_cast<std::size_t>(std::max(size, 0)))
        return fail(LIVESCAN_ERROR_PARAMETER);
    writeBitmap(bitmap, raw, width, height);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_BmpToRaw(const unsigned char* bitmap, int size, unsigned char* raw, int rawSize,
                                        int* width, int* height) {
    if (!bitmap || size < 1080)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const auto view = vz::viewGreyBitmap(std::span(bitmap, static_cast<std::size_t>(size)), kRawRowsRules);
    if (!view)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (width)
        *width = view->width;
    if (height)
        *height = view->height;
    if (!raw)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (rawSize < static_cast<long long>(view->width) * view->height)
        return fail(LIVESCAN_ERROR_MEMORY);
    FlipRowsVertical(view->height, raw, view->width, view->pixels);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_BitmapToWSQ(const unsigned char* bitmap, int ratio, unsigned char* wsq, int* length) {
    if (!bitmap || ratio < 1 || ratio > 40 || !wsq || !length || *length < kMinWsqInput)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const auto view = viewWsqInput(bitmap);
    if (!view)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const int width = view->width, height = view->height;
    const int capacity = *length;
    if (capacity < static_cast<long long>(width) * height / ratio)
        return fail(LIVESCAN_ERROR_MEMORY);
    DeviceSession& d = session();
    if (!d.isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);

    // A flat image is no print: refuse it rather than encode nothing.
    const std::uint8_t* pixels = view->pixels;
    const long long pixelBytes = static_cast<long long>(view->stride) * height;
    long long texture = 0;
    for (long long i = 1; i < pixelBytes && texture < kMinTexture; ++i)
        texture += std::abs(pixels[i] - pixels[i - 1]);
    if (texture < kMinTexture)
        return fail(LIVESCAN_ERROR_PARAMETER);

    std::vector<std::uint8_t> rows;
    try {
        rows = view->topFirstRows();
    } catch (const std::bad_alloc&) {
        return fail(LIVESCAN_ERROR_MEMORY);
    }
    const double bitrate = kWsqBaseBitrate / ratio;
    vz::wsq::Encoded encoded;
    {
        vz::LockGuard guard(d.conversionLock);
        encoded = vz::wsq::encode(rows, width, height, kWsqPixelsPerInch, bitrate);
        if (encoded.ok() && encoded.bytes.size() > static_cast<std::size_t>(capacity)) {
            const double scaled = 0.95 * capacity / static_cast<double>(encoded.bytes.size()) * bitrate;
            encoded = vz::wsq::encode(rows, width, height, kWsqPixelsPerInch, scaled);
        }
    }
    if (!encoded.ok())
        return fail(LIVESCAN_ERROR_DEVICE_DENIED);
    if (encoded.bytes.size() > static_cast<std::size_t>(capacity))
        return fail(LIVESCAN_ERROR_MEMORY);
    std::memcpy(wsq, encoded.bytes.data(), encoded.bytes.size());
    *length = static_cast<int>(encoded.bytes.size());
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_WSQToBitmap(const unsigned char* wsq, int length, unsigned char* bitmap,
                                           int* bitmapLength) {
    if (!wsq || length < kMinWsqInput || !bitmapLength || *bitmapLength < kMinBitmapOutput || !bitmap)
        return fail(LIVESCAN_ERROR_PARAMETER);
    DeviceSession& d = session();
    if (!d.isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    // The declared size is held against the work buffer and the caller's bitmap before
    // the decoder allocates anything for it.
    const std::int64_t room = std::min<std::int64_t>(kWsqWorkPixels, *bitmapLength - kBitmapHeaderBytes);
    vz::wsq::Decoded decoded;
    {
        vz::LockGuard guard(d.conversionLock);
        decoded = vz::wsq::decode(std::span<const std::uint8_t>(wsq, static_cast<std::size_t>(length)), room);
    }
    const vz::wsq::Image& image = decoded.image;
    if (decoded.tooLarge && static_cast<std::size_t>(image.width) * image.height <= kWsqWorkPixels) {
        *bitmapLength = static_cast<int>(bitmapFileBytes(image.width, image.height));
        return fail(LIVESCAN_ERROR_MEMORY);
    }
    if (!decoded.ok() || image.width <= 0 || image.height <= 0 ||
        static_cast<std::size_t>(image.width) * image.height > kWsqWorkPixels ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        *bitmapLength = 0;
        return fail(kWsqDecodeFailed);
    }
    const long long needed = static_cast<long long>(bitmapFileBytes(image.width, image.height));
    if (*bitmapLength < needed) {
        *bitmapLength = static_cast<int>(needed);
        return fail(LIVESCAN_ERROR_MEMORY);
    }
    writeBitmap(bitmap, image.pixels.data(), image.width, image.height);
    *bitmapLength = static_cast<int>(needed);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_SaveToFile(const unsigned char* bitmap, int width, int height, const char* fileName,
                                          int flags) {
    if (!bitmap || width <= 0 || height <= 0 || width > 10000 || height > 10000 || !fileName || flags < 0)
        return fail(LIVESCAN_ERROR_PARAMETER);
    // Only a buffer of at least a bitmap's headers can be asked whether it is one: a raw
    // image may be as small as width x height bytes.
    const long long rawBytes = static_cast<long long>(width) * height;
    const auto header = vz::readBmpHeader(std::span(bitmap, static_cast<std::size_t>(rawBytes)));
    const bool isBitmap = header && header->width == width && header->height == height && header->bitsPerPixel == 8 &&
                          header->pixelOffset == kBitmapHeaderBytes;
    const std::size_t bytes = bitmapFileBytes(width, height);
    if (isBitmap)
        return writeWholeFile(fileName, bitmap, bytes) ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_FILE_NOT_WRITTEN);
    std::vector<std::uint8_t> file;
    try {
        file.resize(bytes);
    } catch (const std::bad_alloc&) {
        return fail(LIVESCAN_ERROR_MEMORY);
    }
    writeBitmap(file.data(), bitmap, width, height);
    return writeWholeFile(fileName, file.data(), bytes) ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_FILE_NOT_WRITTEN);
}

} // extern "C"
