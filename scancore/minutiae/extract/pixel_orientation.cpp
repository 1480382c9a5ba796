// Ridge orientation, anisotropy and orientation consistency at every pixel.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/minutiae/common/window_sum.h"
#include "scancore/minutiae/extract/four_direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

void PixelOrientation(Pixels work, Pixels orientation, Size s, int r, int t, Pixels consistency) {
    const int w = s.width;
    std::vector<std::uint8_t> anisotropy(static_cast<std::size_t>(w) * s.height);
    const std::int64_t background = std::int64_t(2 * r + 1) * (2 * r + 1) * t * 2;
    SumOverWindows<4>(
        w, s.height, r, InnerImage(w, s.height),
        [&](int x, int y, std::int32_t* out) { PixelVariation(work, w, x, y, out); },
        [&](int x, int y, const std::int32_t* sums, int) {
            const int i = y * w + x;
            const std::int64_t sv[4] = {sums[0], std::int64_t(sums[2]) * 71 / 100, sums[1],
                                        std::int64_t(sums[3]) * 71 / 100};
            const std::int64_t m = (sv[0] + sv[1] + sv[2] + sv[3]) / 4;
            const std::int64_t dev =
                (std::llabs(sv[2] - m) + std::llabs(sv[3] - m) + std::llabs(sv[1] - m) + std::llabs(sv[0] - m)) / 4 * 160;
            if (m > 0) {
                // Window sums of this size fit 32 bits, where division is much cheaper.
                const std::int64_t ratio = (dev < (1LL << 31) && m < (1LL << 31))
                                               ? static_cast<std::int32_t>(dev) / static_cast<std::int32_t>(m)
                                               : dev / m;
                consistency[i] = static_cast<std::uint8_t>(std::min<std::int64_t>(ratio, 63));
            } else {
                consistency[i] = dev <= 0 ? 0 : 63;
            }
            const OrientationEstimate e = EstimateOrientation(sv);
            const std::int64_t mx = std::max(std::max(sv[0], sv[1]), std::max(sv[2], sv[3]));
            orientation[i] = static_cast<std::uint8_t>((orientation[i] & kUnreliable) | e.orientation);
            anisotropy[i] = static_cast<std::uint8_t>(mx <= background ? 255 : e.anisotropy);
        });
    std::copy(anisotropy.begin(), anisotropy.end(), work);
}

}  // namespace vz::fp
