// The sensor's raw frame and the work frame that the stitcher sees.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vz::capture {

inline constexpr int kRawWidth = 640;
inline constexpr int kRawHeight = 480;
inline constexpr std::size_t kRawBytes = std::size_t{kRawWidth} * kRawHeight;

// Raw rows 60 to 399: the sensor's optics leave the top 60 and bottom 80 rows unusable.
inline constexpr int kWorkWidth = kRawWidth;
inline constexpr int kWorkHeight = 340;
inline constexpr int kFirstRawRow = 60;
inline constexpr std::size_t kWorkBytes = std::size_t{kWorkWidth} * kWorkHeight;

// True for the one frame size the work frame is cut from.
constexpr bool isRawFrameSize(int width, int height)
{
    return width == kRawWidth && height == kRawHeight;
}

// Cuts the work frame out of a raw frame: each row mirrored left to right and each
// pixel inverted, since the sensor sees the finger from below with ridges bright.
void toWorkFrame(const std::uint8_t* raw, std::uint8_t* work);

} // namespace vz::capture
