#include "adapters/scanwire/bitmap_file.h"

#include "platform/atomic_file.h"
#include "platform/grey_bitmap.h"

#include <string_view>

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
    // The images are of people's fingers: readable by their owner only.
    return vz::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   nullptr, 0600);
}

} // namespace scanwire
