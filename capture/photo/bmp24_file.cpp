#include "capture/photo/bmp24_file.h"

#include "platform/grey_bitmap.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace vz::capture {

bool writeBmp24(const fs::path& file, const CameraImage& image)
{
    if (image.empty() ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
        return false;
    // The headers of the suite's bitmaps at 24 bits: no palette, the pixel array's size
    // and 72 dpi filled in.
    vz::BmpWriteLayout layout;
    layout.bitsPerPixel = 24;
    layout.pixelsPerMetre = 2835;
    layout.imageBytesField = true;
    std::vector<std::uint8_t> bytes(vz::kBmpHeadersBytes);
    if (!vz::writeGreyBitmapHeaders(bytes.data(), image.width, image.height, layout))
        return false;
    bytes.reserve(vz::greyBitmapFileBytes(image.width, image.height, 24));
    const std::size_t stride = vz::bmpStride(static_cast<std::size_t>(image.width), 24);
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* in = image.rgb.data() + static_cast<std::size_t>(y) * row;
        for (std::size_t x = 0; x < row; x += 3) {
            bytes.push_back(in[x + 2]);
            bytes.push_back(in[x + 1]);
            bytes.push_back(in[x]);
        }
        bytes.resize(bytes.size() + (stride - row), 0);
    }

    fs::path temporary = file;
    temporary += ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (written && closed)
        fs::rename(temporary, file, ec);
    if (!written || !closed || ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace vz::capture
