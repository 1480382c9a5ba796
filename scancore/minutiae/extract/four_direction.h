// Ridge orientation from grey variation in four directions: across a window the sums of
// horizontal, vertical and the two diagonal differences; the orientation is the one of
// least variation, interpolated between the two quietest neighbouring directions.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>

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
// sums already scaled by 71 / 100. Inline: it runs at every pixel of several passes.
inline OrientationEstimate EstimateOrientation(const std::int64_t s[4]) {
    // s is indexed by orientation / 30; the pairs in the order they are tried, each with
    // its base orientation: (30, 60) 45, (60, 90) 75, (90, 0) 105, (0, 30) 15.
    static constexpr int kP[4] = {1, 2, 3, 0};
    static constexpr int kBase[4] = {45, 75, 105, 15};
    const std::int64_t mx = std::max(std::max(s[0], s[1]), std::max(s[2], s[3]));
    int best = 0;
    std::int64_t bestSum = s[1] + s[2];
    for (int i = 1; i < 4; ++i) {
        const std::int64_t v = s[kP[i]] + s[(kP[i] + 1) & 3];
        if (v < bestSum) { bestSum = v; best = i; }
    }
    const int p = kP[best], q = (p + 1) & 3, p60 = (p + 2) & 3, q60 = (q + 2) & 3;
    const std::int64_t f = s[p] + s[q] + s[p60] + s[q60] - 4 * mx;
    if (f == 0) return {127, 255};
    const std::int64_t numerator = (3 * s[p60] + s[q] - 3 * s[q60] - s[p]) * 15;
    // Window sums of this size fit 32 bits, where division is much cheaper.
    const bool narrow = numerator > -(1LL << 31) && numerator < (1LL << 31) && f > -(1LL << 31);
    const int offset = narrow ? static_cast<int>(static_cast<std::int32_t>(numerator) / static_cast<std::int32_t>(f))
                              : static_cast<int>(numerator / f);
    int orientation = kBase[best] + offset;
    if (orientation >= 120) orientation -= 120;
    if (orientation < 0) orientation += 120;
    std::int64_t a = s[p], b = s[p60];
    if (s[q] < s[p]) { a = s[q]; b = s[q60]; }
    const std::int64_t g = (15 - std::abs(offset)) * (b - a) / 30;
    a = std::max<std::int64_t>(a - g, 0);
    if (b + g == 0) return {orientation, 255};
    const std::int64_t scaled = a * 255, den = b + g;
    const std::int64_t ratio = (scaled < (1LL << 31) && den < (1LL << 31) && den > 0)
                                   ? static_cast<std::int32_t>(scaled) / static_cast<std::int32_t>(den)
                                   : scaled / den;
    return {orientation, static_cast<int>(std::clamp<std::int64_t>(ratio, 0, 255))};
}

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
