#include "scancore/minutiae/extract/four_direction.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/minutiae/common/vector_path.h"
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

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"  // eight lanes only ever run inlined into AVX2 code
#endif

// The 32-bit estimate over whole rows, kLanes<I> pixels at a time; the last few of a row
// one by one.
template <class I>
inline void EstimateNarrow(const std::uint8_t* image, int width, int height, int r, std::uint8_t* orientation,
                           std::uint8_t* anisotropy) {
    constexpr int L = lanes::kLanes<I>;
    auto rowOf = [&](int y) { return orientation + static_cast<std::size_t>(y) * width; };
    const int blocks = width / L;
    std::vector<std::int32_t> estimates(static_cast<std::size_t>(blocks) * L * 2, 0);
    std::int32_t* const orient = estimates.data();
    std::int32_t* const aniso = orient + blocks * L;
    if (!anisotropy) {
        // An orientation-only pass skips unreliable pixels, and rows of nothing else.
        VariationWindowSums(
            image, width, height, r,
            [&](int y) { return !std::all_of(rowOf(y), rowOf(y) + width, [](std::uint8_t b) { return (b & 0x80) != 0; }); },
            [&](int y, const std::int32_t* sums) {
                std::uint8_t* const o = rowOf(y);
                for (int j = 0; j < blocks; ++j) {
                    std::uint8_t* const ob = o + L * j;
                    std::uint8_t all = 0x80;
                    for (int i = 0; i < L; ++i) all &= ob[i];
                    if (all) continue;
                    I s[4];
                    lanes::Load(sums + 4 * L * j, s);
                    const I e = lanes::Orient(s[0], s[1], s[2], s[3]).orientation;
                    for (int i = 0; i < L; ++i)
                        if (!(ob[i] & 0x80)) ob[i] = static_cast<std::uint8_t>(e[i]);
                }
                int x = L * blocks;
                sums += 4 * x;
                for (; x < width; ++x, sums += 4) {
                    if (o[x] & 0x80) continue;
                    const std::int32_t s[4] = {sums[0], Diagonal(sums[2]), sums[1], Diagonal(sums[3])};
                    o[x] = static_cast<std::uint8_t>(EstimateOrientationNarrow<false>(s).orientation);
                }
            });
        return;
    }
    // Byte storage: the vectors' alignment need not hold in the heap.
    std::vector<lanes::Partial<I>> partial(static_cast<std::size_t>(blocks));
    VariationWindowSums(
        image, width, height, r, [](int) { return true; },
        [&](int y, const std::int32_t* sums) {
            std::uint8_t* const o = rowOf(y);
            std::uint8_t* const a = anisotropy + static_cast<std::size_t>(y) * width;
            for (int j = 0; j < blocks; ++j) {
                I s[4];
                lanes::Load(sums + 4 * L * j, s);
                const lanes::OrientationOf<I> e = lanes::Orient(s[0], s[1], s[2], s[3]);
                partial[j].Put(e);
                lanes::Store(e.orientation, orient + L * j);
            }
            for (int j = 0; j < blocks; ++j) lanes::Store(lanes::AnisotropyOf(partial[j].Get()), aniso + L * j);
            lanes::Narrow(orient, o, L * blocks, 0x80);
            lanes::Narrow(aniso, a, L * blocks);
            int x = L * blocks;
            sums += 4 * x;
            for (; x < width; ++x, sums += 4) {
                const std::int32_t s[4] = {sums[0], Diagonal(sums[2]), sums[1], Diagonal(sums[3])};
                const OrientationEstimate e = EstimateOrientationNarrow(s);
                o[x] = static_cast<std::uint8_t>((o[x] & 0x80) | e.orientation);
                a[x] = static_cast<std::uint8_t>(e.anisotropy);
            }
        });
}

// The whole pass, sums included, compiled for each instruction set.
#if VZ_HAVE_AVX2_PATH
VZ_TARGET_AVX2 __attribute__((flatten)) void EstimateNarrowAvx2(const std::uint8_t* image, int width, int height, int r,
                                                                std::uint8_t* orientation, std::uint8_t* anisotropy) {
    EstimateNarrow<lanes::I8>(image, width, height, r, orientation, anisotropy);
}
#endif

void EstimateNarrowBaseline(const std::uint8_t* image, int width, int height, int r, std::uint8_t* orientation,
                            std::uint8_t* anisotropy) {
    EstimateNarrow<lanes::I4>(image, width, height, r, orientation, anisotropy);
}

}  // namespace

void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy) {
    if (!NarrowWindows(width, height, r)) {
        EstimateWidePerPixel(image, width, height, r, orientation, anisotropy);
        return;
    }
#if VZ_HAVE_AVX2_PATH
    if (UseAvx2()) {
        EstimateNarrowAvx2(image, width, height, r, orientation, anisotropy);
        return;
    }
#endif
    EstimateNarrowBaseline(image, width, height, r, orientation, anisotropy);
}

}  // namespace vz::fp
