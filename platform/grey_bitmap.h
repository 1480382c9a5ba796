// 8-bit grey BMP files: the headers of such a file checked and its rows read, and
// whole files written from grey pixels in the header variants the suite's files use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vz {

inline constexpr std::size_t kBmpFileHeaderBytes = 14;
inline constexpr std::size_t kBmpInfoHeaderBytes = 40;
inline constexpr std::size_t kBmpHeadersBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
inline constexpr std::size_t kGreyPaletteBytes = 256 * 4;
inline constexpr std::size_t kGreyBitmapHeaderBytes = kBmpHeadersBytes + kGreyPaletteBytes; // 1078

// Bytes of one stored row: padded to a multiple of 4.
constexpr std::size_t bmpStride(std::size_t width, int bitsPerPixel = 8)
{
    return (width * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4;
}

// The fields of the file header and the info header, as stored.
struct BmpHeader {
    std::uint32_t fileBytes = 0;
    std::uint16_t reserved1 = 0, reserved2 = 0;
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoBytes = 0;
    std::int32_t width = 0, height = 0; // a negative height stores the rows top first
    std::uint16_t planes = 0, bitsPerPixel = 0;
    std::uint32_t compression = 0, imageBytes = 0;
    std::int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
    std::uint32_t coloursUsed = 0, coloursImportant = 0;
};

// nullopt unless `file` holds both headers and starts with "BM".
std::optional<BmpHeader> readBmpHeader(std::span<const std::uint8_t> file);

// What a reader demands of a grey bitmap beyond "BM", 8 bits per pixel and a
// positive width and height that fit their limits.
struct GreyBitmapRules {
    int maxWidth = 65536, maxHeight = 65536;
    bool exactPixelOffset = true;  // pixels right after the palette, at byte 1078
    bool strictInfoHeader = true;  // 40-byte info header, 1 plane, no compression
    bool greyPalette = true;       // 0 or 256 colours used
    bool allowTopDown = false;     // a negative height (rows top first)
    bool widthMultipleOf4 = false; // rows without padding
    bool withinDeclaredSize = false; // the pixels inside the header's file size too
    // Rows of exactly `width` bytes whatever the width, as the extraction interface takes
    // them, instead of padded to a multiple of 4.
    bool unpaddedRows = false;
};

enum class BmpFault {
    None,
    NotBmp,        // too short for the headers, or no "BM"
    NotGrey8,      // not 8 bits per pixel
    BadHeader,     // info header size, planes or compression
    BadPalette,    // colours used other than 0 or 256
    BadOffset,     // pixels not where the rules want them
    BadSize,       // width or height out of the limits
    Truncated,     // fewer bytes than the rows need
};

// Where the pixels of a checked grey bitmap lie; valid as long as the file's bytes.
struct GreyBitmapView {
    BmpHeader header;
    int width = 0, height = 0; // both positive
    bool topDown = false;
    std::size_t stride = 0;
    const std::uint8_t* pixels = nullptr; // the first stored row

    // Row `y` counted from the top of the picture.
    const std::uint8_t* row(int y) const
    {
        return pixels + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride;
    }
    // The picture's rows top first, without padding.
    std::vector<std::uint8_t> topFirstRows() const;
};

std::optional<GreyBitmapView> viewGreyBitmap(std::span<const std::uint8_t> file, const GreyBitmapRules& rules = {},
                                             BmpFault* fault = nullptr);

// The header variants of the files the suite writes.
struct BmpWriteLayout {
    int bitsPerPixel = 8;                 // 8 with a grey palette, or 24 with each grey in all three channels
    std::uint8_t paletteFourthByte = 0;   // 255 in the capture dialogs' files
    std::uint32_t pixelsPerMetre = 0;     // 19680 (about 500 dpi) in the scanner library's files
    std::array<std::uint8_t, 4> reserved{}; // bytes 6..9: "kq" in the first or second word marks the scanner files
    bool imageBytesField = false;         // fills in the size of the pixel array
    bool coloursUsedField = false;        // fills in 256 colours used (8 bits only)
};

// Bytes of the whole file; 0 for a size that is not positive, a bit depth other than
// 8 or 24, or a file beyond the format's 32-bit sizes.
std::size_t greyBitmapFileBytes(int width, int height, int bitsPerPixel = 8);

// The headers (and, at 8 bits, the grey palette) into `out`, which holds the pixel
// offset's worth of bytes. False, with nothing written, when greyBitmapFileBytes is 0.
bool writeGreyBitmapHeaders(std::uint8_t* out, int width, int height, const BmpWriteLayout& layout = {});

// The whole file into `out` for `width` x `height` grey bytes (rows top first, no
// padding), stored bottom-up. False, with nothing written, without pixels, when the
// file cannot be written (see greyBitmapFileBytes) or does not fit `out`.
bool writeGreyBitmap(std::span<std::uint8_t> out, const std::uint8_t* pixels, int width, int height,
                     const BmpWriteLayout& layout = {});

// The same as a new buffer; empty when it cannot be written.
std::vector<std::uint8_t> greyBitmapFile(const std::uint8_t* pixels, int width, int height,
                                         const BmpWriteLayout& layout = {});

} // namespace vz
