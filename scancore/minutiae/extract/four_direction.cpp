#include "scancore/minutiae/extract/four_direction.h"

#include <algorithm>
#include <cstdlib>

#include "scancore/minutiae/common/window_sum.h"

namespace vz::fp {

OrientationEstimate EstimateOrientation(const std::int64_t s[4]) {
    auto S = [&](int o) { return s[((o % 120) / 30)]; };
    const std::int64_t mx = std::max(std::max(s[0], s[1]), std::max(s[2], s[3]));
    struct Pair { int p; int base; };
    static constexpr Pair kPairs[4] = {{30, 45}, {60, 75}, {90, 105}, {0, 15}};
    int best = 0;
    std::int64_t bestSum = S(kPairs[0].p) + S(kPairs[0].p + 30);
    for (int i = 1; i < 4; ++i) {
        const std::int64_t v = S(kPairs[i].p) + S(kPairs[i].p + 30);
        if (v < bestSum) { bestSum = v; best = i; }
    }
    const int p = kPairs[best].p, q = (p + 30) % 120;
    const std::int64_t f = S(p) + S(q) + S(p + 60) + S(q + 60) - 4 * mx;
    if (f == 0) return {127, 255};
    const int offset = static_cast<int>((3 * S(p + 60) + S(q) - 3 * S(q + 60) - S(p)) * 15 / f);
    int orientation = kPairs[best].base + offset;
    orientation = ((orientation % 120) + 120) % 120;
    std::int64_t a = S(p), b = S(p + 60);
    if (S(q) < S(p)) { a = S(q); b = S(q + 60); }
    const std::int64_t g = (15 - std::abs(offset)) * (b - a) / 30;
    a = std::max<std::int64_t>(a - g, 0);
    const int anisotropy = (b + g == 0) ? 255 : static_cast<int>(std::clamp<std::int64_t>(a * 255 / (b + g), 0, 255));
    return {orientation, anisotropy};
}

void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy) {
    SumOverWindows<4>(
        width, height, r, InnerImage(width, height),
        [&](int x, int y, std::int32_t* out) { PixelVariation(image, width, x, y, out); },
        [&](int x, int y, const std::int32_t* sums, int) {
            const OrientationEstimate e = EstimateFromSums(sums);
            std::uint8_t& o = orientation[y * width + x];
            o = static_cast<std::uint8_t>((o & 0x80) | e.orientation);
            if (anisotropy) anisotropy[y * width + x] = static_cast<std::uint8_t>(e.anisotropy);
        });
}

}  // namespace vz::fp
