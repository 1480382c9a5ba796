// Checks of the image arguments every mosaic export receives from its host.
#pragma once

#include <climits>
#include <cstdint>

namespace vz::mosaic {

// A buffer of width x height bytes that can be addressed with int arithmetic.
inline bool validImage(const unsigned char* image, int width, int height)
{
    if (!image || width <= 0 || height <= 0)
        return false;
    return static_cast<std::int64_t>(width) * height <= INT_MAX;
}

inline bool inRange(int value, int low, int high) { return value >= low && value <= high; }

} // namespace vz::mosaic
