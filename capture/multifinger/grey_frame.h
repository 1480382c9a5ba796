// One 8-bit grey image as the scanner delivers it: width x height bytes, rows top first.
#pragma once

#include <cstdint>
#include <vector>

namespace vz::capture {

// The largest frame the scanner library may hand over.
inline constexpr int kFrameWidth = 800;
inline constexpr int kFrameHeight = 800;

struct GreyFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool empty() const { return pixels.empty(); }
    // A blank frame of the full geometry.
    static GreyFrame white()
    {
        return {kFrameWidth, kFrameHeight,
                std::vector<std::uint8_t>(std::size_t(kFrameWidth) * kFrameHeight, 255)};
    }
};

// A frame size the scanner library may report; anything else is refused before a copy.
inline bool frameSizeFits(int width, int height)
{
    return width > 0 && height > 0 && width <= kFrameWidth && height <= kFrameHeight;
}

} // namespace vz::capture
