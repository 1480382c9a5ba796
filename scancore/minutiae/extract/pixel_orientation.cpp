// Ridge orientation, anisotropy and orientation consistency at every pixel.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/imaging/vector_path.h"
#include "scancore/imaging/window_sum.h"
#include "scancore/minutiae/extract/four_direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

// Pixel by pixel, in 64-bit sums: for windows too large for the 32-bit estimate.
void PixelOrientationWide(Pixels stretched, Pixels orientation, Size s, int r, std::int64_t background, Pixels consistency,
                          Pixels anisotropy) {
    const int w = s.width;
    SumOverWindows<4>(
        w, s.height, r, InnerImage(w, s.height),
        [&](int x, int y, std::int32_t* out) { PixelVariation(stretched, w, x, y, out); },
        [&](int x, int y, const std::int32_t* sums, int) {
            // The interleaved order 0, 2, 1, 3 puts a diagonal sum between the two straight ones.
            // Diagonals are scaled by 0.71, close to 1 / sqrt(2), so that the four sums compare on
            // one scale.
            const int i = y * w + x;
            const std::int64_t sv[4] = {sums[0], std::int64_t(sums[2]) * 71 / 100, sums[1],
                                        std::int64_t(sums[3]) * 71 / 100};
            const std::int64_t m = (sv[0] + sv[1] + sv[2] + sv[3]) / 4;
            // Mean absolute deviation of the four sums, times 160, to be divided by their mean
            // below. Sums 120, 100, 80, 100 give m = 100 and a deviation of 40 / 4 = 10, hence
            // 1600 / 100 = 16; strongly directed windows stop at 63.
            const std::int64_t dev =
                (std::llabs(sv[2] - m) + std::llabs(sv[3] - m) + std::llabs(sv[1] - m) + std::llabs(sv[0] - m)) / 4 * 160;
            if (m > 0)
                consistency[i] = static_cast<std::uint8_t>(std::min<std::int64_t>(dev / m, 63));
            else
                consistency[i] = dev <= 0 ? 0 : 63;
            const OrientationEstimate e = EstimateOrientation(sv);
            const std::int64_t mx = std::max(std::max(sv[0], sv[1]), std::max(sv[2], sv[3]));
            // Only the direction is replaced; an unreliable mark already set on the pixel stays.
            orientation[i] = static_cast<std::uint8_t>((orientation[i] & kUnreliable) | e.orientation);
            anisotropy[i] = static_cast<std::uint8_t>(mx <= background ? 255 : e.anisotropy);
        });
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"  // eight lanes only ever run inlined into AVX2 code
#endif

// Flat windows take anisotropy 255 whatever the estimate says.
template <class I>
VZ_LANE I AnisotropyOrFlat(const lanes::OrientationOf<I>& e, std::int32_t background32) {
    // The limit is inclusive: a window whose largest sum equals it still counts as flat.
    return lanes::Select(e.mx <= lanes::Splat<I>(background32), lanes::Splat<I>(255), lanes::AnisotropyOf(e));
}

// One row of the 32-bit pass from its window sums, kLanes<I> pixels at a time and the last
// few one by one; `background32` is the flat-window limit, clipped to the range of window
// maxima; `scratch` holds 3 * width values and `partial` RowScratch::kPartialBytes a pixel.
template <class I>
VZ_LANE void PixelOrientationRow(const std::int32_t* sums, int w, std::int32_t background32, std::uint8_t* o,
                                 std::uint8_t* a, std::uint8_t* k, std::int32_t* scratch, unsigned char* partialBytes) {
    constexpr int L = lanes::kLanes<I>;
    const int blocks = w / L;
    // The scratch buffer is cut into three runs of w values, one per result, which are narrowed to
    // bytes after the block loop.
    std::int32_t* const orient = scratch;
    std::int32_t* const aniso = orient + w;
    std::int32_t* const coherence = aniso + w;
    auto* const partial = reinterpret_cast<lanes::Partial<I>*>(partialBytes);
    using lanes::Select;
    using lanes::Splat;
    for (int j = 0; j < blocks; ++j) {
        I sv[4];
        lanes::Load(sums + 4 * L * j, sv);
        const I m = (sv[0] + sv[1] + sv[2] + sv[3]) >> 2;  // sums are not negative
        using lanes::Abs;
        // Dividing by 4 comes before the factor 160, as in the one-by-one loop, so both drop the
        // same fraction: a total deviation of 43 counts as 10, not 10.75.
        const I dev = ((Abs(sv[2] - m) + Abs(sv[3] - m) + Abs(sv[1] - m) + Abs(sv[0] - m)) >> 2) * 160;
        const I none = m == 0;  // m - none is then 1
        // For positive m, dev >= 63 * m is the same as dev / m >= 63, so the cap is decided
        // without the quotient.
        I c = Select(dev >= m * 63, Splat<I>(63), lanes::Quotient(dev, m - none));
        // With m == 0 the cap test above also holds and would give 63, so those lanes are set
        // again here. The comparison yields an all-ones or zero mask, which & 63 turns into 63 or
        // 0.
        c = Select(none, (dev > 0) & 63, c);
        const lanes::OrientationOf<I> e = lanes::Orient(sv[0], sv[1], sv[2], sv[3]);
        // With kTwoSteps the estimate is only parked in partial[j] here, and the anisotropy is
        // worked out in a second loop over the blocks. That loop has to run before aniso is
        // narrowed.
        if constexpr (lanes::kTwoSteps<I>)
            partial[j].Put(e);
        else
            lanes::Store(AnisotropyOrFlat(e, background32), aniso + L * j);
        lanes::Store(c, coherence + L * j);
        lanes::Store(e.orientation, orient + L * j);
    }
    if constexpr (lanes::kTwoSteps<I>)
        for (int j = 0; j < blocks; ++j) lanes::Store(AnisotropyOrFlat(partial[j].Get(), background32), aniso + L * j);
    lanes::Narrow(coherence, k, L * blocks);
    // Passing kUnreliable serves the same end as the (o[x] & kUnreliable) term of the loop below:
    // the mark survives the new direction.
    lanes::Narrow(orient, o, L * blocks, kUnreliable);
    lanes::Narrow(aniso, a, L * blocks);
    // The remaining w % L pixels. For w = 21 and L = 8 the blocks cover 0..15 and this loop takes
    // 16..20; sums moves by 4 a pixel because it holds four sums for each.
    int x = L * blocks;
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
        if (mx <= background32) {
            // A flat window still gets a direction; only its anisotropy is fixed, so the variant
            // without that part is enough.
            o[x] = static_cast<std::uint8_t>((o[x] & kUnreliable) | EstimateOrientationNarrow<false>(sv).orientation);
            a[x] = 255;
        } else {
            const OrientationEstimate e = EstimateOrientationNarrow(sv);
            o[x] = static_cast<std::uint8_t>((o[x] & kUnreliable) | e.orientation);
            a[x] = static_cast<std::uint8_t>(e.anisotropy);
        }
    }
}

// Only the estimate gets an AVX2 copy: the window sums run faster as baseline code.
void PixelOrientationRowBaseline(const std::int32_t* sums, int w, std::int32_t background32, std::uint8_t* o,
                                 std::uint8_t* a, std::uint8_t* k, std::int32_t* scratch, unsigned char* partial) {
    PixelOrientationRow<lanes::I4>(sums, w, background32, o, a, k, scratch, partial);
}
#if VZ_HAVE_AVX2_PATH
// The template is inlined into this function to be compiled with AVX2 enabled, so it may be called
// only after UseAvx2() has said yes.
VZ_TARGET_AVX2 void PixelOrientationRowAvx2(const std::int32_t* sums, int w, std::int32_t background32, std::uint8_t* o,
                                            std::uint8_t* a, std::uint8_t* k, std::int32_t* scratch,
                                            unsigned char* partial) {
    PixelOrientationRow<lanes::I8>(sums, w, background32, o, a, k, scratch, partial);
}
#else
// Without an AVX2 build both names mean the baseline function, so the choice in PixelOrientation
// compiles unchanged.
constexpr auto PixelOrientationRowAvx2 = PixelOrientationRowBaseline;
#endif

}  // namespace

// Replaces the direction bits of orientation, fills consistency and finally overwrites stretched
// with the anisotropy. The caller's grey values are therefore gone afterwards.
void PixelOrientation(Pixels stretched, Pixels orientation, Size s, int r, int t, Pixels consistency) {
    const int w = s.width;
    // Results are collected apart from stretched because windows of later pixels still read the
    // grey values there.
    std::vector<std::uint8_t> anisotropy(static_cast<std::size_t>(w) * s.height);
    // The flat limit grows with the window area: r = 12 and t = 5 give 25 * 25 * 5 * 2 = 6250.
    // Widening the first factor keeps the whole product in 64 bits. A negative t makes no window
    // flat, since window maxima are at least 0.
    const std::int64_t background = std::int64_t(2 * r + 1) * (2 * r + 1) * t * 2;
    // Both branches use the same formulas; the narrow one needs window sums that fit 32-bit
    // arithmetic.
    if (!NarrowWindows(w, s.height, r)) {
        PixelOrientationWide(stretched, orientation, s, r, background, consistency, anisotropy.data());
        std::copy(anisotropy.begin(), anisotropy.end(), stretched);
        return;
    }
    // Window maxima lie in 0..kNarrowSumLimit here, so the limit compares the same in 32 bits.
    const std::int32_t background32 = static_cast<std::int32_t>(std::clamp<std::int64_t>(background, -1, kNarrowSumLimit));
    const auto row = UseAvx2() ? PixelOrientationRowAvx2 : PixelOrientationRowBaseline;
    lanes::RowScratch scratch(w, 3);
    VariationWindowSums(
        stretched, w, s.height, r, [](int) { return true; },
        [&](int y, const std::int32_t* sums) {
            const std::size_t at = static_cast<std::size_t>(y) * w;
            row(sums, w, background32, orientation + at, anisotropy.data() + at, consistency + at, scratch.values(),
                scratch.partial());
        });
    std::copy(anisotropy.begin(), anisotropy.end(), stretched);
}

}  // namespace vz::fp
