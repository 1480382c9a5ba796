// Ridge orientation, anisotropy and orientation consistency at every pixel.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/minutiae/common/window_sum.h"
#include "scancore/minutiae/extract/four_direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

// Pixel by pixel, in 64-bit sums: for windows too large for the 32-bit estimate.
void PixelOrientationWide(Pixels work, Pixels orientation, Size s, int r, std::int64_t background, Pixels consistency,
                          Pixels anisotropy) {
    const int w = s.width;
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
            if (m > 0)
                consistency[i] = static_cast<std::uint8_t>(std::min<std::int64_t>(dev / m, 63));
            else
                consistency[i] = dev <= 0 ? 0 : 63;
            const OrientationEstimate e = EstimateOrientation(sv);
            const std::int64_t mx = std::max(std::max(sv[0], sv[1]), std::max(sv[2], sv[3]));
            orientation[i] = static_cast<std::uint8_t>((orientation[i] & kUnreliable) | e.orientation);
            anisotropy[i] = static_cast<std::uint8_t>(mx <= background ? 255 : e.anisotropy);
        });
}

}  // namespace

void PixelOrientation(Pixels work, Pixels orientation, Size s, int r, int t, Pixels consistency) {
    const int w = s.width;
    std::vector<std::uint8_t> anisotropy(static_cast<std::size_t>(w) * s.height);
    const std::int64_t background = std::int64_t(2 * r + 1) * (2 * r + 1) * t * 2;
    if (!NarrowWindows(w, s.height, r)) {
        PixelOrientationWide(work, orientation, s, r, background, consistency, anisotropy.data());
        std::copy(anisotropy.begin(), anisotropy.end(), work);
        return;
    }
    // Window maxima lie in 0..kNarrowSumLimit here, so the limit compares the same in 32 bits.
    const std::int32_t background32 = static_cast<std::int32_t>(std::clamp<std::int64_t>(background, -1, kNarrowSumLimit));
    const int blocks = w / 4;
    std::vector<lanes::Orientation> partial(static_cast<std::size_t>(blocks));
    std::vector<std::int32_t> estimates(static_cast<std::size_t>(blocks) * 12, 0);
    std::int32_t* const orient = estimates.data();
    std::int32_t* const aniso = orient + blocks * 4;
    std::int32_t* const coherence = aniso + blocks * 4;
    VariationWindowSums(
        work, w, s.height, r, [](int) { return true; },
        [&](int y, const std::int32_t* sums) {
            const std::size_t row = static_cast<std::size_t>(y) * w;
            std::uint8_t* const o = orientation + row;
            std::uint8_t* const a = anisotropy.data() + row;
            std::uint8_t* const k = consistency + row;
            using lanes::I4;
            using lanes::Select;
            using lanes::Splat;
            for (int j = 0; j < blocks; ++j) {
                I4 sv[4];
                lanes::Load(sums + 16 * j, sv);
                const I4 m = (sv[0] + sv[1] + sv[2] + sv[3]) >> 2;  // sums are not negative
                using lanes::Abs;
                const I4 dev = ((Abs(sv[2] - m) + Abs(sv[3] - m) + Abs(sv[1] - m) + Abs(sv[0] - m)) >> 2) * 160;
                const I4 none = m == 0;  // m - none is then 1
                I4 c = Select(dev >= m * 63, Splat(63), lanes::Quotient(dev, m - none));
                c = Select(none, (dev > 0) & 63, c);
                partial[j] = lanes::Orient(sv[0], sv[1], sv[2], sv[3]);
                lanes::Store(c, coherence + 4 * j);
                lanes::Store(partial[j].orientation, orient + 4 * j);
            }
            for (int j = 0; j < blocks; ++j)
                lanes::Store(Select(partial[j].mx <= Splat(background32), Splat(255), lanes::AnisotropyOf(partial[j])),
                             aniso + 4 * j);
            lanes::Narrow(coherence, k, 4 * blocks);
            lanes::Narrow(orient, o, 4 * blocks, kUnreliable);
            lanes::Narrow(aniso, a, 4 * blocks);
            int x = 4 * blocks;
            sums += 4 * x;
            for (; x < w; ++x, sums += 4) {
                const std::int32_t sv[4] = {sums[0], Diagonal(sums[2]), sums[1], Diagonal(sums[3])};
                const std::int32_t m = (sv[0] + sv[1] + sv[2] + sv[3]) / 4;
                const std::int32_t dev =
                    (std::abs(sv[2] - m) + std::abs(sv[3] - m) + std::abs(sv[1] - m) + std::abs(sv[0] - m)) / 4 * 160;
                if (m > 0)
                    k[x] = static_cast<std::uint8_t>(dev >= 63 * m ? 63 : Quotient(dev, m));
                else
                    k[x] = dev <= 0 ? 0 : 63;
                const std::int32_t mx = std::max(std::max(sv[0], sv[1]), std::max(sv[2], sv[3]));
                // Flat windows take anisotropy 255 whatever the estimate says.
                if (mx <= background) {
                    o[x] = static_cast<std::uint8_t>((o[x] & kUnreliable) | EstimateOrientationNarrow<false>(sv).orientation);
                    a[x] = 255;
                } else {
                    const OrientationEstimate e = EstimateOrientationNarrow(sv);
                    o[x] = static_cast<std::uint8_t>((o[x] & kUnreliable) | e.orientation);
                    a[x] = static_cast<std::uint8_t>(e.anisotropy);
                }
            }
        });
    std::copy(anisotropy.begin(), anisotropy.end(), work);
}

}  // namespace vz::fp
