#include "adapters/scanwire/bitmap_file.h"

#include "platform/grey_bitmap.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace scanwire {
namespace {

constexpr std::uint32_t kPixelsPerMetre = 19680;

} // namespace

std::vector<std::uint8_t> bitmapFile(const std::uint8_t* pixels, int width, int height, int bitsPerPixel) {
    vz::BmpWriteLayout layout;
    layout.bitsPerPixel = bitsPerPixel;
    layout.pixelsPerMetre = kPixelsPerMetre;
    layout.reserved = {'k', 'q', 0, 0};  // marks the files of this library
    layout.imageBytesField = true;
    return vz::greyBitmapFile(pixels, width, height, layout);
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
