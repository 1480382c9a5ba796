#include "platform/grey_bitmap.h"

#include "platform/le_bytes.h"

#include <cstring>

namespace vz {

std::optional<BmpHeader> readBmpHeader(std::span<const std::uint8_t> file)
{
    if (file.size() < kBmpHeadersBytes || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const std::uint8_t* b = file.data();
    BmpHeader h;
    h.fileBytes = readLe32(b + 2);
    h.reserved1 = readLe16(b + 6);
    h.reserved2 = readLe16(b + 8);
    h.pixelOffset = readLe32(b + 10);
    h.infoBytes = readLe32(b + 14);
    h.width = readLe32Signed(b + 18);
    h.height = readLe32Signed(b + 22);
    h.planes = readLe16(b + 26);
    h.bitsPerPixel = readLe16(b + 28);
    h.compression = readLe32(b + 30);
    h.imageBytes = readLe32(b + 34);
    h.xPixelsPerMetre = readLe32Signed(b + 38);
    h.yPixelsPerMetre = readLe32Signed(b + 42);
    h.coloursUsed = readLe32(b + 46);
    h.coloursImportant = readLe32(b + 50);
    return h;
}

namespace {

std::size_t rowBytes(std::int32_t width, const GreyBitmapRules& rules)
{
    const std::size_t w = static_cast<std::size_t>(width);
    return rules.unpaddedRows ? w : bmpStride(w);
}

BmpFault checkGreyHeader(const BmpHeader& h, const GreyBitmapRules& rules, std::size_t fileSize)
{
    if (h.bitsPerPixel != 8)
        return BmpFault::NotGrey8;
    if (rules.strictInfoHeader && (h.infoBytes != kBmpInfoHeaderBytes || h.planes != 1 || h.compression != 0))
        return BmpFault::BadHeader;
    if (rules.greyPalette && h.coloursUsed != 0 && h.coloursUsed != 256)
        return BmpFault::BadPalette;
    if (rules.exactPixelOffset ? h.pixelOffset != kGreyBitmapHeaderBytes : h.pixelOffset < kBmpHeadersBytes)
        return BmpFault::BadOffset;
    const std::int64_t height = h.height < 0 && rules.allowTopDown ? -std::int64_t{h.height} : h.height;
    if (h.width <= 0 || height <= 0 || h.width > rules.maxWidth || height > rules.maxHeight ||
        (rules.widthMultipleOf4 && h.width % 4 != 0))
        return BmpFault::BadSize;
    const std::uint64_t end = h.pixelOffset + rowBytes(h.width, rules) * static_cast<std::uint64_t>(height);
    if (end > fileSize || (rules.withinDeclaredSize && end > h.fileBytes))
        return BmpFault::Truncated;
    return BmpFault::None;
}

} // namespace

std::optional<GreyBitmapView> viewGreyBitmap(std::span<const std::uint8_t> file, const GreyBitmapRules& rules,
                                             BmpFault* fault)
{
    const std::optional<BmpHeader> header = readBmpHeader(file);
    const BmpFault found = header ? checkGreyHeader(*header, rules, file.size()) : BmpFault::NotBmp;
    if (fault)
        *fault = found;
    if (found != BmpFault::None)
        return std::nullopt;
    GreyBitmapView view;
    view.header = *header;
    view.width = header->width;
    view.topDown = header->height < 0;
    view.height = view.topDown ? -header->height : header->height;
    view.stride = rowBytes(view.width, rules);
    view.pixels = file.data() + header->pixelOffset;
    return view;
}

std::vector<std::uint8_t> GreyBitmapView::topFirstRows() const
{
    const std::size_t w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> out(w * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * w, row(y), w);
    return out;
}

namespace {

std::size_t pixelOffset(int bitsPerPixel)
{
    return bitsPerPixel == 8 ? kGreyBitmapHeaderBytes : kBmpHeadersBytes;
}

} // namespace

std::size_t greyBitmapFileBytes(int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24))
        return 0;
    const std::uint64_t bytes = pixelOffset(bitsPerPixel) +
                                std::uint64_t{bmpStride(static_cast<std::size_t>(width), bitsPerPixel)} *
                                    static_cast<std::uint64_t>(height);
    return bytes > 0xFFFFFFFFull ? 0 : static_cast<std::size_t>(bytes);
}

bool writeGreyBitmapHeaders(std::uint8_t* h, int width, int height, const BmpWriteLayout& layout)
{
    const int bits = layout.bitsPerPixel;
    const std::size_t fileBytes = greyBitmapFileBytes(width, height, bits);
    if (!h || fileBytes == 0)
        return false;
    const std::size_t offset = pixelOffset(bits);
    std::memset(h, 0, kBmpHeadersBytes);
    h[0] = 'B';
    h[1] = 'M';
    writeLe32(h + 2, static_cast<std::uint32_t>(fileBytes));
    std::memcpy(h + 6, layout.reserved.data(), layout.reserved.size());
    writeLe32(h + 10, static_cast<std::uint32_t>(offset));
    writeLe32(h + 14, kBmpInfoHeaderBytes);
    writeLe32(h + 18, static_cast<std::uint32_t>(width));
    writeLe32(h + 22, static_cast<std::uint32_t>(height));
    writeLe16(h + 26, 1);
    writeLe16(h + 28, static_cast<std::uint32_t>(bits));
    if (layout.imageBytesField)
        writeLe32(h + 34, static_cast<std::uint32_t>(fileBytes - offset));
    writeLe32(h + 38, layout.pixelsPerMetre);
    writeLe32(h + 42, layout.pixelsPerMetre);
    if (bits == 8) {
        if (layout.coloursUsedField)
            writeLe32(h + 46, 256);
        for (int i = 0; i < 256; ++i) {
            std::uint8_t* entry = h + kBmpHeadersBytes + 4 * i;
            entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(i);
            entry[3] = layout.paletteFourthByte;
        }
    }
    return true;
}

bool writeGreyBitmap(std::span<std::uint8_t> out, const std::uint8_t* pixels, int width, int height,
                     const BmpWriteLayout& layout)
{
    const int bits = layout.bitsPerPixel;
    const std::size_t fileBytes = greyBitmapFileBytes(width, height, bits);
    if (!pixels || fileBytes == 0 || out.size() < fileBytes)
        return false;
    std::uint8_t* h = out.data();
    writeGreyBitmapHeaders(h, width, height, layout);
    const std::size_t w = static_cast<std::size_t>(width), rows = static_cast<std::size_t>(height);
    const std::size_t stride = bmpStride(w, bits), offset = pixelOffset(bits);
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* from = pixels + (rows - 1 - y) * w;
        std::uint8_t* to = h + offset + y * stride;
        if (bits == 8) {
            std::memcpy(to, from, w);
            std::memset(to + w, 0, stride - w);
        } else {
            for (std::size_t x = 0; x < w; ++x)
                std::memset(to + 3 * x, from[x], 3);
            std::memset(to + 3 * w, 0, stride - 3 * w);
        }
    }
    return true;
}

std::vector<std::uint8_t> greyBitmapFile(const std::uint8_t* pixels, int width, int height, const BmpWriteLayout& layout)
{
    std::vector<std::uint8_t> file(pixels ? greyBitmapFileBytes(width, height, layout.bitsPerPixel) : 0);
    if (file.empty() || !writeGreyBitmap(file, pixels, width, height, layout))
        return {};
    return file;
}

} // namespace vz
