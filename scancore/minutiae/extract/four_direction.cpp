#include "scancore/minutiae/extract/four_direction.h"

#include <algorithm>
#include <cstdlib>

#include "scancore/minutiae/common/window_sum.h"

namespace vz::fp {

OrientationEstimate EstimateOrientation(const std::int64_t s[4]) {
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

void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy) {
    SumOverWindows<4>(
        width, height, r, InnerImage(width, height),
        [&](int x, int y, std::int32_t* out) { PixelVariation(image, width, x, y, out); },
        [&](int x, int y, const std::int32_t* sums, int) {
            std::uint8_t& o = orientation[y * width + x];
            if (!anisotropy && (o & 0x80)) return;  // an orientation-only pass skips unreliable pixels
            const OrientationEstimate e = EstimateFromSums(sums);
            o = static_cast<std::uint8_t>((o & 0x80) | e.orientation);
            if (anisotropy) anisotropy[y * width + x] = static_cast<std::uint8_t>(e.anisotropy);
        });
}

}  // namespace vz::fp
