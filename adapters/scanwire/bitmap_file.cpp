#include "adapters/scanwire/bitmap_file.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace scanwire {
namespace {

constexpr std::uint32_t kPixelsPerMetre = 19680;

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

} // namespace

std::vector<std::uint8_t> bitmapFile(const std::uint8_t* pixels, int width, int height, int bitsPerPixel) {
    if (!pixels || width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24))
        return {};
    const std::uint64_t stride = (static_cast<std::uint64_t>(bitsPerPixel) * width + 24) / 32 * 4;
    const std::uint32_t offset = bitsPerPixel == 8 ? 1078 : 54;
    const std::uint64_t imageBytes = stride * static_cast<std::uint64_t>(height);
    if (imageBytes + offset > 0xFFFFFFFFull)
        return {};
    std::vector<std::uint8_t> file(offset + imageBytes, 0);
    std::uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<std::uint32_t>(file.size()));
    h[6] = 'k';  // the first reserved word marks the files of this library
    h[7] = 'q';
    put32(h + 10, offset);
    put32(h + 14, 40);
    put32(h + 18, static_cast<std::uint32_t>(width));
    put32(h + 22, static_cast<std::uint32_t>(height));
    put16(h + 26, 1);
    put16(h + 28, static_cast<std::uint32_t>(bitsPerPixel));
    put32(h + 34, static_cast<std::uint32_t>(imageBytes));
    put32(h + 38, kPixelsPerMetre);
    put32(h + 42, kPixelsPerMetre);
    if (bitsPerPixel == 8)
        for (int i = 0; i < 256; ++i)
            std::memset(h + 54 + 4 * i, i, 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(height - 1 - y) * width;
        std::uint8_t* out = h + offset + static_cast<std::size_t>(y) * stride;
        if (bitsPerPixel == 8)
            std::memcpy(out, row, static_cast<std::size_t>(width));
        else
            for (int x = 0; x < width; ++x)
                std::memset(out + 3 * x, row[x], 3);
    }
    return file;
}

bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (path.empty())
        return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = ::close(fd) == 0 && written == bytes.size();
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace scanwire
