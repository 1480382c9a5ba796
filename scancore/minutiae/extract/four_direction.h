// Ridge orientation from grey variation in four directions: across a window the sums of
// horizontal, vertical and the two diagonal differences; the orientation is the one of
// least variation, interpolated between the two quietest neighbouring directions.
#pragma once
#include <cstdint>

namespace vz::fp {

// |p - left| + |p - right|, the same vertically, along "\" and along "/": out[0..3].
inline void PixelVariation(const std::uint8_t* image, int width, int x, int y, std::int32_t* out) {
    const std::uint8_t* p = image + y * width + x;
    const int c = *p;
    auto d = [c](int v) { return c > v ? c - v : v - c; };
    out[0] = d(p[-1]) + d(p[1]);
    out[1] = d(p[-width]) + d(p[width]);
    out[2] = d(p[-width - 1]) + d(p[width + 1]);
    out[3] = d(p[-width + 1]) + d(p[width - 1]);
}

struct OrientationEstimate {
    int orientation;  // 0..119, or 127 for a flat window
    int anisotropy;   // 0 strongly directed .. 255 flat
};

// s[0] = S(0) horizontal, s[1] = S(30), s[2] = S(60) vertical, s[3] = S(90); the diagonal
// sums already scaled by 71 / 100.
OrientationEstimate EstimateOrientation(const std::int64_t s[4]);

// Convenience for raw window sums in PixelVariation order (h, v, d1, d2).
inline OrientationEstimate EstimateFromSums(const std::int32_t* sums) {
    const std::int64_t s[4] = {sums[0], std::int64_t(sums[2]) * 71 / 100, sums[1], std::int64_t(sums[3]) * 71 / 100};
    return EstimateOrientation(s);
}

// Orientation image of a grey image, each pixel estimated over the 25 x 25 window around
// it (rows and columns 1..size-2); bit 7 of `orientation` is kept. anisotropy may be null,
// and then pixels whose bit 7 is set are left as they are.
void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy);

}  // namespace vz::fp
