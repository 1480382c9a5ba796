#include "scancore/driver/image_conversions.h"

#include "scancore/driver/bitmap_image.h"
#include "scancore/driver/device_session.h"
#include "scancore/wsq/wsq.h"

#include "platform/atomic_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <vector>

namespace scancore {
namespace {

constexpr int kMinWsqInput = 1024;
constexpr int kMinBitmapOutput = 5174;  // a 64 x 64 bitmap
constexpr int kMinWsqSide = 4, kMaxWsqSide = 2304;
constexpr long long kMinTexture = 8000;

std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
int get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// What the 54 bytes of headers at the start of a bitmap file say.
struct BitmapHeader {
    std::uint32_t fileBytes = 0, pixelOffset = 0;
    std::int32_t width = 0, height = 0;
    int bitsPerPixel = 0;
    bool signature = false;

    explicit BitmapHeader(const std::uint8_t* b)
        : fileBytes(get32(b + 2)), pixelOffset(get32(b + 10)), width(static_cast<std::int32_t>(get32(b + 18))),
          height(static_cast<std::int32_t>(get32(b + 22))), bitsPerPixel(get16(b + 28)),
          signature(b[0] == 'B' && b[1] == 'M') {}
    long long rowBytes() const { return (static_cast<long long>(width) + 3) / 4 * 4; }
};

long long paddedFileBytes(long long width, long long height) {
    return (width + 3) / 4 * 4 * height + kBitmapHeaderBytes;
}

// Rows of a bottom-up bitmap's pixel array turned top first, without their padding.
std::vector<std::uint8_t> topFirstRows(const std::uint8_t* pixels, int width, int height, long long rowBytes) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * width,
                    pixels + static_cast<std::size_t>(height - 1 - y) * rowBytes, width);
    return out;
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
    if (width < 4 || height < 4 || !raw || !bitmap || paddedFileBytes(width, height) > size)
        return fail(LIVESCAN_ERROR_PARAMETER);
    writeBitmap(bitmap, raw, width, height);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_BmpToRaw(const unsigned char* bitmap, int size, unsigned char* raw, int rawSize,
                                        int* width, int* height) {
    if (!bitmap || size < 1080)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const BitmapHeader h(bitmap);
    // Rows of a multiple of 4 bytes have no padding; the pixels must lie inside `size`.
    if (!h.signature || h.pixelOffset != kBitmapHeaderBytes || h.width <= 0 || h.height <= 0 || h.width % 4 != 0 ||
        h.bitsPerPixel != 8 || static_cast<long long>(h.width) * h.height + kBitmapHeaderBytes > size)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (width)
        *width = h.width;
    if (height)
        *height = h.height;
    if (!raw)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (rawSize < static_cast<long long>(h.width) * h.height)
        return fail(LIVESCAN_ERROR_MEMORY);
    FlipRowsVertical(h.height, raw, h.width, bitmap + kBitmapHeaderBytes);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_BitmapToWSQ(const unsigned char* bitmap, int ratio, unsigned char* wsq, int* length) {
    if (!bitmap || ratio < 1 || ratio > 40 || !wsq || !length || *length < kMinWsqInput)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const BitmapHeader h(bitmap);
    if (!h.signature || h.bitsPerPixel != 8 || h.width < kMinWsqSide || h.width > kMaxWsqSide ||
        h.height < kMinWsqSide || h.height > kMaxWsqSide || h.pixelOffset < 54 ||
        h.pixelOffset + h.rowBytes() * h.height > h.fileBytes)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const int capacity = *length;
    if (capacity < static_cast<long long>(h.width) * h.height / ratio)
        return fail(LIVESCAN_ERROR_MEMORY);
    DeviceSession& d = session();
    if (!d.isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);

    // A flat image is no print: refuse it rather than encode nothing.
    const std::uint8_t* pixels = bitmap + h.pixelOffset;
    const long long pixelBytes = h.rowBytes() * h.height;
    long long texture = 0;
    for (long long i = 1; i < pixelBytes && texture < kMinTexture; ++i)
        texture += std::abs(pixels[i] - pixels[i - 1]);
    if (texture < kMinTexture)
        return fail(LIVESCAN_ERROR_PARAMETER);

    std::vector<std::uint8_t> rows;
    try {
        rows = topFirstRows(pixels, h.width, h.height, h.rowBytes());
    } catch (const std::bad_alloc&) {
        return fail(LIVESCAN_ERROR_MEMORY);
    }
    const double bitrate = kWsqBaseBitrate / ratio;
    vz::wsq::Encoded encoded;
    {
        vz::LockGuard guard(d.conversionLock);
        encoded = vz::wsq::encode(rows, h.width, h.height, kWsqPixelsPerInch, bitrate);
        if (encoded.ok() && encoded.bytes.size() > static_cast<std::size_t>(capacity)) {
            const double scaled = 0.95 * capacity / static_cast<double>(encoded.bytes.size()) * bitrate;
            encoded = vz::wsq::encode(rows, h.width, h.height, kWsqPixelsPerInch, scaled);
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
        *bitmapLength = static_cast<int>(paddedFileBytes(image.width, image.height));
        return fail(LIVESCAN_ERROR_MEMORY);
    }
    if (!decoded.ok() || image.width <= 0 || image.height <= 0 ||
        static_cast<std::size_t>(image.width) * image.height > kWsqWorkPixels ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        *bitmapLength = 0;
        return fail(kWsqDecodeFailed);
    }
    const long long needed = paddedFileBytes(image.width, image.height);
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
    bool isBitmap = false;
    if (rawBytes >= 54) {
        const BitmapHeader h(bitmap);
        isBitmap = h.signature && h.width == width && h.height == height && h.bitsPerPixel == 8 &&
                   h.pixelOffset == kBitmapHeaderBytes;
    }
    const std::size_t bytes = static_cast<std::size_t>(paddedFileBytes(width, height));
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
