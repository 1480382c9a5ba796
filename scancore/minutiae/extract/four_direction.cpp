#include "scancore/minutiae/extract/four_direction.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/minutiae/common/window_sum.h"

namespace vz::fp {

namespace {

// Pixel by pixel, in 64-bit sums: for windows too large for the 32-bit estimate.
void EstimateWidePerPixel(const std::uint8_t* image, int width, int height, int r, std::uint8_t* orientation,
                          std::uint8_t* anisotropy) {
    auto variation = [&](int x, int y, std::int32_t* out) { PixelVariation(image, width, x, y, out); };
    SumOverWindows<4>(width, height, r, InnerImage(width, height), variation,
                      [&](int x, int y, const std::int32_t* sums, int) {
                          std::uint8_t& o = orientation[y * width + x];
                          if (!anisotropy && (o & 0x80)) return;
                          const OrientationEstimate e = EstimateFromSums(sums);
                          o = static_cast<std::uint8_t>((o & 0x80) | e.orientation);
                          if (anisotropy) anisotropy[y * width + x] = static_cast<std::uint8_t>(e.anisotropy);
                      });
}

}  // namespace

void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy) {
    if (!NarrowWindows(width, height, r)) {
        EstimateWidePerPixel(image, width, height, r, orientation, anisotropy);
        return;
    }
    auto rowOf = [&](int y) { return orientation + static_cast<std::size_t>(y) * width; };
    const int blocks = width / 4;
    std::vector<std::int32_t> estimates(static_cast<std::size_t>(blocks) * 8, 0);
    std::int32_t* const orient = estimates.data();
    std::int32_t* const aniso = orient + blocks * 4;
    if (!anisotropy) {
        // An orientation-only pass skips unreliable pixels, and rows of nothing else.
        VariationWindowSums(
            image, width, height, r,
            [&](int y) { return !std::all_of(rowOf(y), rowOf(y) + width, [](std::uint8_t b) { return (b & 0x80) != 0; }); },
            [&](int y, const std::int32_t* sums) {
                std::uint8_t* const o = rowOf(y);
                for (int j = 0; j < blocks; ++j) {
                    std::uint32_t four;
                    __builtin_memcpy(&four, o + 4 * j, 4);
                    if ((four & 0x80808080u) == 0x80808080u) continue;
                    lanes::I4 s[4];
                    lanes::Load(sums + 16 * j, s);
                    const lanes::I4 e = lanes::Orient(s[0], s[1], s[2], s[3]).orientation;
                    for (int i = 0; i < 4; ++i)
                        if (!(o[4 * j + i] & 0x80)) o[4 * j + i] = static_cast<std::uint8_t>(e[i]);
                }
                int x = 4 * blocks;
                sums += 4 * x;
                for (; x < width; ++x, sums += 4) {
                    if (o[x] & 0x80) continue;
                    const std::int32_t s[4] = {sums[0], Diagonal(sums[2]), sums[1], Diagonal(sums[3])};
                    o[x] = static_cast<std::uint8_t>(EstimateOrientationNarrow<false>(s).orientation);
                }
            });
        return;
    }
    std::vector<lanes::Orientation> partial(static_cast<std::size_t>(blocks));
    VariationWindowSums(
        image, width, height, r, [](int) { return true; },
        [&](int y, const std::int32_t* sums) {
            std::uint8_t* const o = rowOf(y);
            std::uint8_t* const a = anisotropy + static_cast<std::size_t>(y) * width;
            for (int j = 0; j < blocks; ++j) {
                lanes::I4 s[4];
                lanes::Load(sums + 16 * j, s);
                partial[j] = lanes::Orient(s[0], s[1], s[2], s[3]);
                lanes::Store(partial[j].orientation, orient + 4 * j);
            }
            for (int j = 0; j < blocks; ++j) lanes::Store(lanes::AnisotropyOf(partial[j]), aniso + 4 * j);
            lanes::Narrow(orient, o, 4 * blocks, 0x80);
            lanes::Narrow(aniso, a, 4 * blocks);
            int x = 4 * blocks;
            sums += 4 * x;
            for (; x < width; ++x, sums += 4) {
                const std::int32_t s[4] = {sums[0], Diagonal(sums[2]), sums[1], Diagonal(sums[3])};
                const OrientationEstimate e = EstimateOrientationNarrow(s);
                o[x] = static_cast<std::uint8_t>((o[x] & 0x80) | e.orientation);
                a[x] = static_cast<std::uint8_t>(e.anisotropy);
            }
        });
}

}  // namespace vz::fp
