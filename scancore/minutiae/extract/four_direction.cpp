/*
 * Estimates a ridge orientation for each pixel of a grey image, and an anisotropy on request, from
 * window sums of its variation in four directions. EstimateOrientationImage chooses the path:
 * windows whose sums could pass the narrow limit are worked out pixel by pixel in 64 bits, the
 * others a row at a time, with VariationWindowSums handing each row of sums to a four-lane or
 * eight-lane row function. Bit 7 of the orientation plane is input as well as output: it survives
 * both paths, and without an anisotropy plane it also exempts its pixel from the estimate.
 */
#include "scancore/minutiae/extract/four_direction.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/imaging/vector_path.h"
#include "scancore/imaging/window_sum.h"

namespace vz::fp {

namespace {

// Pixel by pixel, in 64-bit sums: for windows too large for the 32-bit estimate.
void EstimateWidePerPixel(const std::uint8_t* image, int width, int height, int r, std::uint8_t* orientation,
                          std::uint8_t* anisotropy) {
    auto variation = [&](int x, int y, std::int32_t* out) { PixelVariation(image, width, x, y, out); };
    SumOverWindows<4>(width, height, r, InnerImage(width, height), variation,
                      [&](int x, int y, const std::int32_t* sums, int) {
                          std::uint8_t& o = orientation[y * width + x];
                          // Marked pixels are skipped only in an orientation-only pass; when
                          // anisotropy is wanted they are estimated too and keep their mark.
                          if (!anisotropy && (o & 0x80)) return;
                          const OrientationEstimate e = EstimateFromSums(sums);
                          o = static_cast<std::uint8_t>((o & 0x80) | e.orientation);
                          if (anisotropy) anisotropy[y * width + x] = static_cast<std::uint8_t>(e.anisotropy);
                      });
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"  // eight lanes only ever run inlined into AVX2 code
#endif

// One row of estimates from its window sums, kLanes<I> pixels at a time and the last few
// one by one. Only these loops get an AVX2 copy: the window sums run faster as baseline
// code (their interleaved 16-bit rows shuffle badly in 256-bit registers).

// Orientation only, for the pixels whose bit 7 is clear.
template <class I>
VZ_LANE void OrientRow(const std::int32_t* sums, int width, std::uint8_t* o) {
    constexpr int L = lanes::kLanes<I>;
    const int blocks = width / L;
    for (int j = 0; j < blocks; ++j) {
        std::uint8_t* const ob = o + L * j;
        // Bit 7 survives the AND only if the whole block is marked. A single unmarked pixel has
        // all lanes computed, and the marked ones are then passed over on writing.
        std::uint8_t all = 0x80;
        for (int i = 0; i < L; ++i) all &= ob[i];
        if (all) continue;
        I s[4];
        lanes::Load(sums + 4 * L * j, s);
        const I e = lanes::Orient(s[0], s[1], s[2], s[3]).orientation;
        for (int i = 0; i < L; ++i)
            if (!(ob[i] & 0x80)) ob[i] = static_cast<std::uint8_t>(e[i]);
    }
    // The pixels short of a full block: at width 30 with eight lanes, three blocks cover 0..23 and
    // this loop takes 24..29.
    int x = L * blocks;
    sums += 4 * x;
    for (; x < width; ++x, sums += 4) {
        if (o[x] & 0x80) continue;
        // Sums arrive as horizontal, vertical, "\", "/" but are estimated in order of angle, so
        // the middle two change places. Load does this reordering and the diagonal scaling for
        // whole blocks; here both are done by hand.
        const std::int32_t s[4] = {sums[0], Diagonal(sums[2]), sums[1], Diagonal(sums[3])};
        o[x] = static_cast<std::uint8_t>(EstimateOrientationNarrow<false>(s).orientation);
    }
}

// Orientation (bit 7 kept) and anisotropy; `scratch` holds 2 * width values and `partial`
// RowScratch::kPartialBytes a pixel.
template <class I>
VZ_LANE void EstimateRow(const std::int32_t* sums, int width, std::uint8_t* o, std::uint8_t* a, std::int32_t* scratch,
                        unsigned char* partialBytes) {
    constexpr int L = lanes::kLanes<I>;
    const int blocks = width / L;
    std::int32_t* const orient = scratch;
    std::int32_t* const aniso = scratch + width;
    // Partial is a plain byte array, so the buffer needs no alignment, and it takes the same bytes
    // per pixel under either lane count, so the blocks always fit.
    auto* const partial = reinterpret_cast<lanes::Partial<I>*>(partialBytes);
    if constexpr (lanes::kTwoSteps<I>) {
        for (int j = 0; j < blocks; ++j) {
            I s[4];
            lanes::Load(sums + 4 * L * j, s);
            const lanes::OrientationOf<I> e = lanes::Orient(s[0], s[1], s[2], s[3]);
            partial[j].Put(e);
            lanes::Store(e.orientation, orient + L * j);
        }
        // Needs the offsets and sums put aside by the loop above, which must have finished the
        // row.
        for (int j = 0; j < blocks; ++j) lanes::Store(lanes::AnisotropyOf(partial[j].Get()), aniso + L * j);
    } else {
        for (int j = 0; j < blocks; ++j) {
            I s[4];
            lanes::Load(sums + 4 * L * j, s);
            const lanes::OrientationOf<I> e = lanes::Orient(s[0], s[1], s[2], s[3]);
            lanes::Store(e.orientation, orient + L * j);
            lanes::Store(lanes::AnisotropyOf(e), aniso + L * j);
        }
    }
    // Orientations are at most 127, so they never touch the kept bit: a marked pixel estimated at
    // 45 becomes 128 + 45 = 173. The anisotropy has no mark and is replaced whole.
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
}

// Ordinary functions around the forced-inline templates, one per instruction set, so that a
// pointer to either can be chosen at run time.
void OrientRowBaseline(const std::int32_t* sums, int width, std::uint8_t* o) { OrientRow<lanes::I4>(sums, width, o); }
void EstimateRowBaseline(const std::int32_t* sums, int width, std::uint8_t* o, std::uint8_t* a, std::int32_t* scratch,
                         unsigned char* partial) {
    EstimateRow<lanes::I4>(sums, width, o, a, scratch, partial);
}
#if VZ_HAVE_AVX2_PATH
VZ_TARGET_AVX2 void OrientRowAvx2(const std::int32_t* sums, int width, std::uint8_t* o) {
    OrientRow<lanes::I8>(sums, width, o);
}
VZ_TARGET_AVX2 void EstimateRowAvx2(const std::int32_t* sums, int width, std::uint8_t* o, std::uint8_t* a,
                                    std::int32_t* scratch, unsigned char* partial) {
    EstimateRow<lanes::I8>(sums, width, o, a, scratch, partial);
}
#else
// Without an AVX2 path both names still exist, so the selection below needs no conditional code.
constexpr auto OrientRowAvx2 = OrientRowBaseline;
constexpr auto EstimateRowAvx2 = EstimateRowBaseline;
#endif

}  // namespace

// The orientation plane must be initialised before the call, since its bit 7 is read in either
// mode.
void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy) {
    // Radius 12 gives at most 25 * 25 * 510 = 318750, well within the limit; on a large image
    // radius 43 still fits (3860190) and 44 does not (4039710).
    if (!NarrowWindows(width, height, r)) {
        EstimateWidePerPixel(image, width, height, r, orientation, anisotropy);
        return;
    }
    const bool avx2 = UseAvx2();
    auto rowOf = [&](int y) { return orientation + static_cast<std::size_t>(y) * width; };
    if (!anisotropy) {
        const auto orientRow = avx2 ? OrientRowAvx2 : OrientRowBaseline;
        // An orientation-only pass skips unreliable pixels, and rows of nothing else.
        VariationWindowSums(
            image, width, height, r,
            [&](int y) { return !std::all_of(rowOf(y), rowOf(y) + width, [](std::uint8_t b) { return (b & 0x80) != 0; }); },
            [&](int y, const std::int32_t* sums) { orientRow(sums, width, rowOf(y)); });
        return;
    }
    const auto estimateRow = avx2 ? EstimateRowAvx2 : EstimateRowBaseline;
    // Two values a pixel, orientation then anisotropy, reused by every row.
    lanes::RowScratch scratch(width, 2);
    VariationWindowSums(
        image, width, height, r, [](int) { return true; },
        [&](int y, const std::int32_t* sums) {
            estimateRow(sums, width, rowOf(y), anisotropy + static_cast<std::size_t>(y) * width, scratch.values(),
                        scratch.partial());
        });
}

}  // namespace vz::fp
