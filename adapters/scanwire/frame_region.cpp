#include "adapters/scanwire/frame_region.h"

#include <algorithm>
#include <cstring>

namespace scanwire {

bool validRegion(const ScanwireRect& r) {
    return r.left >= 0 && r.top >= 0 && r.right >= r.left && r.bottom >= r.top && r.left <= 1279 && r.top <= 1023;
}

std::size_t copyRegion(const std::uint8_t* frame, int frameWidth, int frameHeight, int kind, int recordWidth,
                       int recordHeight, const ScanwireRect& rect, std::uint8_t* dest) {
    const bool inclusive = kind <= 81;
    long long width = static_cast<long long>(rect.right) - rect.left;
    long long height = static_cast<long long>(rect.bottom) - rect.top;
    if (inclusive) {
        width = std::min<long long>(width + 1, recordWidth);
        height = std::min<long long>(height + 1, recordHeight);
    }
    // Clipped against where the region starts, not only against the frame's size.
    width = std::min<long long>(width, static_cast<long long>(frameWidth) - rect.left);
    height = std::min<long long>(height, static_cast<long long>(frameHeight) - rect.top);
    if (width <= 0 || height <= 0)
        return 0;
    for (long long row = 0; row < height; ++row) {
        const long long source = rect.top + (inclusive ? height - 1 - row : row);
        std::memcpy(dest + row * width, frame + source * frameWidth + rect.left, static_cast<std::size_t>(width));
    }
    return static_cast<std::size_t>(width * height);
}

} // namespace scanwire
