// The row-at-a-time window sums and the 32-bit and four-lane orientation estimates agree
// with the plain per-pixel forms, on odd sizes, at the borders and for windows larger
// than the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "scancore/imaging/vector_path.h"
#include "scancore/imaging/window_sum.h"
#include "scancore/minutiae/extract/four_direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {
namespace {

using Image = std::vector<std::uint8_t>;

// Ridges with noise, a saturated corner (the largest variations) and a flat band.
Image TestImage(int w, int h, unsigned seed) {
    // The standard fixes what mt19937 yields for a given seed, so a failing size reproduces with
    // the same pixels on the next run.
    std::mt19937 rng(seed);
    Image img(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The angle depends on the position, so the ridge direction drifts across the image
            // and neighbouring windows do not share one answer.
            const double a = 0.4 + 0.05 * x - 0.03 * y;
            // Sine and noise together stay between 13 and 242, so the values 0 and 255 come from
            // the checkerboard below and not from here.
            double v = 128 + 100 * std::sin((x * std::cos(a) + y * std::sin(a)) * 0.9) + int(rng() % 30) - 15;
            // On a checkerboard, pixels side by side differ by the full 255 while diagonal
            // neighbours are equal. Images under 4 pixels wide or high get none, since the quarter
            // rounds to 0.
            if (x < w / 4 && y < h / 4) v = ((x + y) & 1) ? 0 : 255;
            // With h = 50 the band covers rows 41 to 49; with h below 5 it is empty. Its windows
            // have no variation, which is the tie case for an orientation estimate.
            if (y > h - h / 5) v = 200;
            img[y * w + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    return img;
}

// Some pixels unreliable at random, and whole rows of them.
Image TestOrientation(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Image o(static_cast<std::size_t>(w) * h);
    // Rows 2, 7, 12 and so on are flagged throughout, elsewhere about one pixel in three. The low
    // bits start as 77 so that a pass which skips a flagged pixel can be told from one that
    // overwrites it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) o[y * w + x] = static_cast<std::uint8_t>((y % 5 == 2 || rng() % 3 == 0 ? 0x80 : 0) | 77);
    return o;
}

// An image of w by h pixels and a window radius r, giving windows of 2r + 1 pixels a side.
struct SizeCase {
    int w, h, r;
};

// The list mixes single pixels, widths that are no multiple of four or eight (403 leaves 3 over),
// a radius of 0, and windows larger than the image, such as 25 pixels a side on a 3 by 3 image.
const SizeCase kSizes[] = {
    {1, 1, 1},   {2, 7, 1},   {3, 3, 0},   {3, 3, 12},  {5, 17, 1}, {17, 5, 4},  {23, 9, 12},
    {30, 31, 0}, {37, 41, 1}, {37, 41, 12}, {64, 50, 4}, {61, 83, 12}, {40, 40, 30}, {97, 90, 45}, {403, 21, 12},
};

// Feeds four interleaved values per pixel through the column sums and then the row sums, and
// recounts each window directly from v.
TEST(MinutiaeOrientationRows, ColumnAndRowSumsMatchBruteForce) {
    std::mt19937 rng(11);
    const int w = 29, h = 19;
    std::vector<std::int32_t> v(w * h * 4);
    for (auto& x : v) x = static_cast<std::int32_t>(rng() % 600);
    // The bounds are inclusive: 28 and 18 are the last column and row here, so the last two
    // regions are a single row and a single column.
    const Region regions[] = {WholeImage(w, h), InnerImage(w, h), {4, 2, 9, 13}, {0, 5, 28, 5}, {7, 0, 7, 18}};
    for (const Region& g : regions) {
        for (int r : {0, 1, 3, 12, 40}) {
            const int rw = g.right - g.left + 1;
            // The results span the image width and not the region's, because pixels outside the
            // region also have windows that may reach into it.
            std::vector<std::int32_t> single(w), four(w * 4);
            int seen = 0;
            // The rows are held as 16-bit values, which the inputs below 600 fit; the column sums
            // come back as 32-bit.
            SumColumnsOverRows<std::int16_t>(
                h, r, g.top, g.bottom, static_cast<std::size_t>(rw) * 4,
                [&](int y, std::int16_t* row) {
                    // Rows handed over start at the region's left edge, so row[0] is column g.left
                    // of the image.
                    for (int i = 0; i < rw * 4; ++i) row[i] = static_cast<std::int16_t>(v[(y * w + g.left) * 4 + i]);
                },
                [&](int y, const std::int32_t* columns, int rowsIn) {
                    // Counted before the assertions, because a failed ASSERT inside the lambda
                    // leaves just the lambda and not the test.
                    ++seen;
                    std::vector<std::int32_t> plane(rw);
                    // Picks the third of the four interleaved sums, so the one-value form of
                    // SumAlongRow is checked against the same expected numbers as the four-value
                    // form.
                    for (int i = 0; i < rw; ++i) plane[i] = columns[i * 4 + 2];
                    SumAlongRow(plane.data(), w, r, g, single.data());
                    SumAlongRow<4>(columns, w, r, g, four.data());
                    // The window's rows cut to the region. For the region with rows 2 to 13, y = 0
                    // and r = 1 give lo = 2 and hi = 1, hence no rows; with r = 3 they give rows 2
                    // and 3.
                    const int lo = std::max(y - r, g.top), hi = std::min(y + r, g.bottom);
                    ASSERT_EQ(rowsIn, std::max(0, hi - lo + 1)) << y;
                    for (int x = 0; x < w; ++x) {
                        std::int32_t expected[4] = {};
                        int n = 0;
                        for (int yy = lo; yy <= hi; ++yy)
                            for (int xx = std::max(x - r, g.left); xx <= std::min(x + r, g.right); ++xx, ++n)
                                for (int c = 0; c < 4; ++c) expected[c] += v[(yy * w + xx) * 4 + c];
                        // The number of pixels in a cut window must be the product of its rows and
                        // columns, including 0 when the window misses the region.
                        ASSERT_EQ(n, rowsIn * ColumnsInWindow(x, r, g)) << x << "," << y << " r" << r;
                        ASSERT_EQ(single[x], expected[2]) << x << "," << y << " r" << r;
                        for (int c = 0; c < 4; ++c) ASSERT_EQ(four[x * 4 + c], expected[c]) << x << "," << y << " r" << r;
                    }
                });
            // The sink must be called once for each image row, even those whose window holds no
            // region row; otherwise their outputs would go unchecked.
            EXPECT_EQ(seen, h);
        }
    }
}

TEST(MinutiaeOrientationRows, NarrowAndLaneEstimatesAgreeWithTheWideOne) {
    // Random sums over the whole narrow range and over small ones (ties, zeros, flat
    // windows), and the exact corner values.
    std::mt19937 rng(5);
    std::vector<std::array<std::int32_t, 4>> cases;
    for (int i = 0; i < 200000; ++i) {
        // Large sums probe the width of the arithmetic, while sums from 0 to 6 often tie or vanish
        // and so probe which direction wins a tie.
        const std::int32_t top = i % 3 == 0 ? kNarrowSumLimit : i % 3 == 1 ? 2000 : 6;
        std::array<std::int32_t, 4> s;
        for (auto& x : s) x = static_cast<std::int32_t>(rng() % (top + 1));
        // Copying one sum over another forces ties among the large values too, where chance would
        // seldom make one.
        if (i % 7 == 0) s[rng() % 4] = s[rng() % 4];
        cases.push_back(s);
    }
    for (std::int32_t a : {0, 1, kNarrowSumLimit})
        for (std::int32_t b : {0, 1, kNarrowSumLimit}) cases.push_back({a, b, a, b}), cases.push_back({a, a, b, 0});
    for (std::size_t i = 0; i + 4 <= cases.size(); i += 4) {
        lanes::I4 s[4];
        // Turns four cases on their side: s[c] holds sum c of four cases, so lane k across s[0] to
        // s[3] is case i + k.
        for (int c = 0; c < 4; ++c)
            s[c] = lanes::I4{cases[i][c], cases[i + 1][c], cases[i + 2][c], cases[i + 3][c]};
        const lanes::Estimate full = lanes::EstimateOrientation(s[0], s[1], s[2], s[3]);
        // The false form is compared on orientation alone, in the lanes here and in the scalar
        // call below.
        const lanes::Estimate only = lanes::EstimateOrientation<false>(s[0], s[1], s[2], s[3]);
        for (int k = 0; k < 4; ++k) {
            const auto& c = cases[i + k];
            // The same four numbers widened to 64 bits give the reference answer that the narrow
            // and lane forms have to reproduce exactly.
            const std::int64_t wide[4] = {c[0], c[1], c[2], c[3]};
            const OrientationEstimate e = EstimateOrientation(wide);
            const OrientationEstimate n = EstimateOrientationNarrow(c.data());
            ASSERT_EQ(n.orientation, e.orientation) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
            ASSERT_EQ(n.anisotropy, e.anisotropy) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
            ASSERT_EQ(EstimateOrientationNarrow<false>(c.data()).orientation, e.orientation);
            ASSERT_EQ(full.orientation[k], e.orientation) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
            ASSERT_EQ(full.anisotropy[k], e.anisotropy) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
            ASSERT_EQ(full.mx[k], *std::max_element(c.begin(), c.end()));
            ASSERT_EQ(only.orientation[k], e.orientation);
        }
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"  // eight lanes only ever run inlined into AVX2 code
#endif

// The eight-lane forms run as the passes run them: a lane template inlined into an
// AVX2 entry point.
template <class I>
VZ_LANE void LaneDiagonal(const std::int32_t* in, std::int32_t* out, int n) {
    // Takes whole vectors only and leaves any remainder of out unwritten, so callers must pass a
    // length that is a multiple of the lane count.
    for (int i = 0; i + lanes::kLanes<I> <= n; i += lanes::kLanes<I>) {
        I v;
        // A copy of the bytes loads the vector without requiring in + i to be aligned, which a
        // std::vector of integers does not promise for eight lanes.
        __builtin_memcpy(&v, in + i, sizeof v);
        lanes::Store(lanes::Diagonal(v), out + i);
    }
}
template <class I>
VZ_LANE void LaneDivideBy30(const std::int32_t* in, std::int32_t* out, int n) {
    for (int i = 0; i + lanes::kLanes<I> <= n; i += lanes::kLanes<I>) {
        I v;
        __builtin_memcpy(&v, in + i, sizeof v);
        lanes::Store(lanes::DivideBy30(v), out + i);
    }
}
template <class I>
VZ_LANE void LaneQuotient(const std::int32_t* a, const std::int32_t* b, std::int32_t* out, int n) {
    for (int i = 0; i + lanes::kLanes<I> <= n; i += lanes::kLanes<I>) {
        I x, y;
        __builtin_memcpy(&x, a + i, sizeof x);
        __builtin_memcpy(&y, b + i, sizeof y);
        lanes::Store(lanes::Quotient(x, y), out + i);
    }
}
#if VZ_HAVE_AVX2_PATH
// Compiled for AVX2, so it may be called only after ProcessorHasAvx2 has said yes; elsewhere its
// instructions would fault.
VZ_TARGET_AVX2 void EightLaneDiagonal(const std::int32_t* in, std::int32_t* out, int n) {
    LaneDiagonal<lanes::I8>(in, out, n);
}
VZ_TARGET_AVX2 void EightLaneDivideBy30(const std::int32_t* in, std::int32_t* out, int n) {
    LaneDivideBy30<lanes::I8>(in, out, n);
}
VZ_TARGET_AVX2 void EightLaneQuotient(const std::int32_t* a, const std::int32_t* b, std::int32_t* out, int n) {
    LaneQuotient<lanes::I8>(a, b, out, n);
}
#endif

// The eight-lane quotient is exact wherever |a / b| < 2^20: whole quotients, one either
// side of them, both signs, operands up to the 32-bit limits.
TEST(MinutiaeOrientationRows, EightLaneQuotientIsExactForTheQuotientsKept) {
#if VZ_HAVE_AVX2_PATH
    // Has to come before the first eight-lane call, not just before the comparison.
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(21);
    std::vector<std::int32_t> a, b;
    for (std::int64_t divisor : {1LL, 2LL, 3LL, 30LL, 255LL, 4097LL, 16000001LL, 1LL << 30, 2147483647LL}) {
        for (std::int64_t q : {0LL, 1LL, 44LL, 45LL, 63LL, 254LL, 255LL, (1LL << 20) - 1}) {
            for (int d = -1; d <= 1; ++d) {
                // Steps across the point where the truncated quotient changes: for divisor 30 and
                // q = 45, the values 1349, 1350 and 1351 must give 44, 45 and 45.
                const std::int64_t n = q * divisor + d;
                // Leaving out INT_MIN as well keeps the negated n below representable.
                if (n > INT_MAX || n < -INT_MAX) continue;
                for (int sign : {1, -1}) {
                    a.push_back(static_cast<std::int32_t>(sign * n));
                    b.push_back(static_cast<std::int32_t>(divisor));
                    a.push_back(static_cast<std::int32_t>(n));
                    b.push_back(static_cast<std::int32_t>(-sign * divisor));
                }
            }
        }
    }
    for (int i = 0; i < 200000; ++i) {
        const std::int32_t divisor = static_cast<std::int32_t>(rng() % 16000000) + 1;
        // A multiple plus a remainder smaller than the divisor keeps the quotient under 512. The
        // product is formed in 64 bits because it can pass eight thousand million; those that do
        // not fit are dropped next.
        const std::int64_t n = static_cast<std::int64_t>(divisor) * (rng() % 512) + static_cast<std::int32_t>(rng() % divisor);
        if (n > INT_MAX) continue;
        a.push_back(static_cast<std::int32_t>(rng() & 1 ? n : -n));
        b.push_back(rng() & 1 ? divisor : -divisor);
    }
    while (a.size() % 8) a.push_back(0), b.push_back(1);
    std::vector<std::int32_t> out(a.size());
    // The padding with 0 / 1 made the length a multiple of eight, so the lane loop fills the whole
    // of out.
    EightLaneQuotient(a.data(), b.data(), out.data(), static_cast<int>(a.size()));
    // Integer division in C++ truncates toward zero, so the lanes must do so too: -1349 / 30 is
    // -44, not -45.
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(out[i], a[i] / b[i]) << a[i] << " / " << b[i];
#else
    GTEST_SKIP() << "no AVX2 path in this build";
#endif
}

TEST(MinutiaeOrientationRows, EightLaneScalingsAreExactOverTheirWholeRange) {
#if VZ_HAVE_AVX2_PATH
    if (!ProcessorHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    // A multiple of eight, so each chunk is converted completely.
    constexpr int kChunk = 1 << 16;
    std::vector<std::int32_t> in(kChunk), out(kChunk);
    for (std::int64_t from = 0; from <= kNarrowSumLimit; from += kChunk) {
        // The last chunk repeats the limit instead of running past it. The counter is 64-bit so
        // that the step after the last chunk cannot overflow.
        for (int i = 0; i < kChunk; ++i) in[i] = static_cast<std::int32_t>(std::min<std::int64_t>(from + i, kNarrowSumLimit));
        EightLaneDiagonal(in.data(), out.data(), kChunk);
        // The expected value is multiplied in 64 bits, so it cannot overflow whatever the input,
        // and the first mismatch ends the test.
        for (int i = 0; i < kChunk; ++i)
            if (out[i] != std::int64_t(in[i]) * 71 / 100) FAIL() << "diagonal of " << in[i] << ": " << out[i];
    }
    // The inputs are stored as 32-bit values, so 30 times the limit must fit in one; raising
    // kNarrowSumLimit has to respect that.
    for (std::int64_t from = -30LL * kNarrowSumLimit; from <= 30LL * kNarrowSumLimit; from += kChunk) {
        for (int i = 0; i < kChunk; ++i)
            in[i] = static_cast<std::int32_t>(std::min<std::int64_t>(from + i, 30LL * kNarrowSumLimit));
        EightLaneDivideBy30(in.data(), out.data(), kChunk);
        for (int i = 0; i < kChunk; ++i)
            if (out[i] != in[i] / 30) FAIL() << in[i] << " / 30: " << out[i];
    }
#else
    GTEST_SKIP() << "no AVX2 path in this build";
#endif
}

TEST(MinutiaeOrientationRows, DiagonalScaleAndQuotientAreExact) {
    for (std::int32_t x = 0; x <= kNarrowSumLimit; x += 4) {
        const lanes::I4 four = lanes::Diagonal(lanes::I4{x, x + 1, x + 2, x + 3});
        for (int k = 0; k < 4; ++k) {
            // The result is rounded down: 3 gives 213 / 100 = 2, where rounding to nearest would
            // agree, but 1 gives 0, where it would give 1.
            const std::int64_t expected = std::int64_t(x + k) * 71 / 100;
            ASSERT_EQ(Diagonal(x + k), expected) << x + k;
            ASSERT_EQ(four[k], expected) << x + k;
        }
    }
    std::mt19937 rng(9);
    // INT_MIN itself is left off this list, since both its negation and its division by -1
    // overflow.
    std::vector<std::int32_t> values = {1, -1, 2, -2, 3, 7, 30, 255, INT_MAX, INT_MIN + 1, INT_MAX - 1, 46341, -46341};
    for (int i = 0; i < 2000; ++i) values.push_back(static_cast<std::int32_t>(rng()));
    for (int i = 0; i < 2000; ++i) values.push_back(static_cast<std::int32_t>(rng() % 2001) - 1000);
    for (std::int32_t a : values)
        for (std::int32_t b : {values[0], values[1], values[3], values[5], values[6], values[8], values[9], values[14],
                               values[1000], values[3000]}) {
            // One of the divisors is drawn from -1000 to 1000 and can be zero, for which the
            // expected a / b would be undefined.
            if (b == 0) continue;
            ASSERT_EQ(Quotient(a, b), a / b) << a << " / " << b;
            // One vector carries several sign combinations at once, so a lane that rounds the
            // wrong way shows beside its neighbours.
            const lanes::I4 q = lanes::Quotient(lanes::I4{a, a, -a, b}, lanes::I4{b, -b, b, 1});
            ASSERT_EQ(q[0], a / b);
            ASSERT_EQ(q[1], a / -b);
            ASSERT_EQ(q[2], -a / b);
        }
    // Every product g can divide by 30.
    for (std::int32_t p = -30 * kNarrowSumLimit; p <= 30 * kNarrowSumLimit; p += 4) {
        // The sweep starts at the negative end, so truncation is tested on both sides of zero: -31
        // must give -1, where rounding down would give -2.
        const lanes::I4 q = lanes::DivideBy30(lanes::I4{p, p + 1, p + 2, p + 3});
        if (q[0] != p / 30 || q[1] != (p + 1) / 30 || q[2] != (p + 2) / 30 || q[3] != (p + 3) / 30)
            FAIL() << p << ": " << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
    }
}

// The orientation passes pixel by pixel, with 64-bit sums, as they were first written.
void PlainOrientationImage(const Image& img, int w, int h, int r, Image& o, Image* anisotropy) {
    SumOverWindows<4>(
        w, h, r, InnerImage(w, h), [&](int x, int y, std::int32_t* out) { PixelVariation(img.data(), w, x, y, out); },
        [&](int x, int y, const std::int32_t* sums, int) {
            std::uint8_t& v = o[y * w + x];
            // Without an anisotropy output a flagged pixel keeps its whole byte, old orientation
            // included. With one, flagged pixels are estimated as well, because their anisotropy
            // is wanted.
            if (!anisotropy && (v & 0x80)) return;
            const OrientationEstimate e = EstimateFromSums(sums);
            // Replaces the low seven bits and carries the flag over, so estimating does not change
            // which pixels count as unreliable.
            v = static_cast<std::uint8_t>((v & 0x80) | e.orientation);
            if (anisotropy) (*anisotropy)[y * w + x] = static_cast<std::uint8_t>(e.anisotropy);
        });
}

void PlainPixelOrientation(Image& work, Image& o, int w, int h, int r, int t, Image& consistency) {
    Image anisotropy(work.size());
    // Twice t for each pixel of a full window, even where the border cuts the window: r = 12 and t
    // = 19 give 625 * 19 * 2 = 23750. A negative t makes this negative, so a window of zero sums
    // no longer falls under it.
    const std::int64_t background = std::int64_t(2 * r + 1) * (2 * r + 1) * t * 2;
    SumOverWindows<4>(
        w, h, r, InnerImage(w, h), [&](int x, int y, std::int32_t* out) { PixelVariation(work.data(), w, x, y, out); },
        [&](int x, int y, const std::int32_t* sums, int) {
            const int i = y * w + x;
            // Sums 2 and 3 are scaled by 0.71, about one over root two, and placed between sums 0
            // and 1. EstimateOrientation depends on this order, and the block test below builds
            // the same one.
            const std::int64_t sv[4] = {sums[0], std::int64_t(sums[2]) * 71 / 100, sums[1], std::int64_t(sums[3]) * 71 / 100};
            const std::int64_t m = (sv[0] + sv[1] + sv[2] + sv[3]) / 4;
            // Mean deviation from the mean, times 160. For 100, 60, 20, 60 the mean is 60 and the
            // deviation 20, so 3200 / 60 gives 53. Dividing by 4 before multiplying is part of the
            // result: 3, 2, 2, 2 gives 0, where the other order would give 20.
            const std::int64_t dev =
                (std::llabs(sv[2] - m) + std::llabs(sv[3] - m) + std::llabs(sv[1] - m) + std::llabs(sv[0] - m)) / 4 * 160;
            // The test on m avoids a division by zero: sums such as 3, 0, 0, 0 have a mean that
            // rounds to 0, and their deviation rounds to 0 too, giving 0. Higher values are capped
            // at 63.
            consistency[i] = static_cast<std::uint8_t>(m > 0 ? std::min<std::int64_t>(dev / m, 63) : dev <= 0 ? 0 : 63);
            const OrientationEstimate e = EstimateOrientation(sv);
            const std::int64_t mx = std::max(std::max(sv[0], sv[1]), std::max(sv[2], sv[3]));
            o[i] = static_cast<std::uint8_t>((o[i] & kUnreliable) | e.orientation);
            // A window whose largest sum does not exceed the background gets 255 whatever its
            // estimate says.
            anisotropy[i] = static_cast<std::uint8_t>(mx <= background ? 255 : e.anisotropy);
        });
    // The result replaces work only after the passes are done. Written in place, it would be read
    // back as pixels by windows still to come.
    work = anisotropy;
}

TEST(MinutiaeOrientationRows, OrientationPassesMatchThePlainFormAtEverySize) {
    // Both instruction sets where the processor has AVX2 (else the baseline twice).
    for (const VectorPath path : {VectorPath::Baseline, VectorPath::Avx2}) {
        // Declared inside the loop so that the chosen path holds for all sizes of this round and
        // ends with it.
        const ScopedVectorPath use(path);
        SCOPED_TRACE(path == VectorPath::Avx2 ? "AVX2 path" : "baseline path");
        for (const SizeCase& c : kSizes) {
            const Image img = TestImage(c.w, c.h, c.w * 131 + c.h);
            const Image start = TestOrientation(c.w, c.h, c.r + 3);
            {
                // Both sides start from the same filler, so a pixel the fast pass leaves unwritten
                // differs from the plain result unless that happens to be 1.
                Image fast = start, plain = start, fastA(img.size(), 1), plainA(img.size(), 1);
                EstimateOrientationImage(img.data(), c.w, c.h, c.r, fast.data(), fastA.data());
                PlainOrientationImage(img, c.w, c.h, c.r, plain, &plainA);
                ASSERT_EQ(fast, plain) << c.w << "x" << c.h << " r" << c.r;
                ASSERT_EQ(fastA, plainA) << c.w << "x" << c.h << " r" << c.r;
            }
            {
                Image fast = start, plain = start;
                EstimateOrientationImage(img.data(), c.w, c.h, c.r, fast.data(), nullptr);
                PlainOrientationImage(img, c.w, c.h, c.r, plain, nullptr);
                ASSERT_EQ(fast, plain) << "orientation only, " << c.w << "x" << c.h << " r" << c.r;
            }
            // A usual threshold, one where only windows without variation can count as background,
            // and a negative one that turns the background negative.
            for (int t : {19, 0, -5}) {
                // PixelOrientation overwrites its input image, so each threshold needs fresh
                // copies; the overwritten image is compared as a third output.
                Image fastWork = img, plainWork = img, fast = start, plain = start;
                Image fastK(img.size(), 9), plainK(img.size(), 9);
                PixelOrientation(fastWork.data(), fast.data(), Size{c.w, c.h}, c.r, t, fastK.data());
                PlainPixelOrientation(plainWork, plain, c.w, c.h, c.r, t, plainK);
                ASSERT_EQ(fast, plain) << c.w << "x" << c.h << " r" << c.r << " t" << t;
                ASSERT_EQ(fastK, plainK) << c.w << "x" << c.h << " r" << c.r << " t" << t;
                ASSERT_EQ(fastWork, plainWork) << c.w << "x" << c.h << " r" << c.r << " t" << t;
            }
        }
    }
}

TEST(MinutiaeOrientationRows, ReliabilityMaskAndBlockSumsMatchThePlainForm) {
    for (const SizeCase& c : kSizes) {
        const Image img = TestImage(c.w, c.h, c.w + 7 * c.h);
        SingularList points{};
        points.count = 2;
        points.x[0] = static_cast<std::int16_t>(c.w / 3);
        points.y[0] = static_cast<std::int16_t>(c.h / 2);
        // This point lies outside the image, past its top right corner. It is 3 columns and 1 row
        // from the nearest pixel, so its disc reaches the image once r is at least 4, as 10 < 16.
        points.x[1] = static_cast<std::int16_t>(c.w + 2);
        points.y[1] = -1;
        // With 0 no pixel counts as directed, with 256 each one does, so the two ends leave the
        // window size and the points to decide.
        for (int limit : {0, 120, 196, 256}) {
            Image fast = TestOrientation(c.w, c.h, 1);
            Image plain = fast;
            MarkUnreliable(img.data(), fast.data(), Size{c.w, c.h}, points, c.r, limit);
            // Half of a full window, not of the cut one. With r = 12 this is 312, and a corner
            // window of 13 by 13 pixels holds 169 at most, so such corners become unreliable
            // unless a point is near.
            const int full = (2 * c.r + 1) * (2 * c.r + 1) / 2;
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    int directed = 0;
                    for (int yy = std::max(y - c.r, 0); yy <= std::min(y + c.r, c.h - 1); ++yy)
                        for (int xx = std::max(x - c.r, 0); xx <= std::min(x + c.r, c.w - 1); ++xx)
                            directed += img[yy * c.w + xx] < limit;
                    bool near = false;
                    for (int k = 0; k < points.count; ++k) {
                        const int dx = x - points.x[k], dy = y - points.y[k];
                        // The distance is strictly less than r, so with r = 0 not even the pixel
                        // on the point itself is near it.
                        near = near || dx * dx + dy * dy < c.r * c.r;
                    }
                    // The flag is only ever added: pixels flagged at the start stay so, even near
                    // a point.
                    if (directed <= full && !near) plain[y * c.w + x] |= kUnreliable;
                }
            ASSERT_EQ(fast, plain) << c.w << "x" << c.h << " r" << c.r << " limit " << limit;
        }
    }
    for (const SizeCase& c : {SizeCase{16, 16, 0}, SizeCase{33, 47, 0}, SizeCase{64, 50, 0}, SizeCase{95, 17, 0}}) {
        const Image img = TestImage(c.w, c.h, c.w * 3 + c.h);
        const Size s{c.w, c.h};
        const int cols = s.cols(), rows = s.rows();
        Image fastA(cols * rows, 1), fastO(cols * rows, 1);
        BlockOrientation(fastA.data(), fastO.data(), img.data(), s, 17);
        // Per-pixel block sums, then the same neighbourhood means.
        std::vector<std::int64_t> sums(cols * rows * 4, 0);
        // The outermost pixels are left out, so the first block of the 64 by 50 image sums 15 by
        // 15 pixels instead of 256. Stopping at rows * 16 keeps y / 16 inside the grid.
        for (int y = 1; y < std::min(rows * 16, c.h - 1); ++y)
            for (int x = 1; x < std::min(cols * 16, c.w - 1); ++x) {
                std::int32_t v[4];
                PixelVariation(img.data(), c.w, x, y, v);
                for (int k = 0; k < 4; ++k) sums[((y / 16) * cols + x / 16) * 4 + k] += v[k];
            }
        for (int by = 0; by < rows; ++by)
            for (int bx = 0; bx < cols; ++bx) {
                std::int64_t acc[4] = {};
                int n = 0;
                // The block and its neighbours, cut at the grid's edge: n is 9 inside, 4 in a
                // corner of a larger grid, and 1 when there is a single block.
                for (int yy = std::max(by - 1, 0); yy <= std::min(by + 1, rows - 1); ++yy)
                    for (int xx = std::max(bx - 1, 0); xx <= std::min(bx + 1, cols - 1); ++xx, ++n)
                        for (int k = 0; k < 4; ++k) acc[k] += sums[(yy * cols + xx) * 4 + k];
                // The mean is taken before the 71 / 100 scaling below; both round, so swapping
                // them could change the estimate by a unit and break the exact comparison.
                for (auto& a : acc) a /= n;
                const std::int64_t sv[4] = {acc[0], acc[2] * 71 / 100, acc[1], acc[3] * 71 / 100};
                const OrientationEstimate e = EstimateOrientation(sv);
                const std::int64_t mx = *std::max_element(sv, sv + 4);
                const int i = by * cols + bx;
                ASSERT_EQ(fastO[i], e.orientation) << c.w << "x" << c.h << " block " << bx << "," << by;
                // 512 is twice the 256 pixels of a full block, the same rule as the background in
                // PlainPixelOrientation, with 17 as the threshold passed to BlockOrientation
                // above. A largest mean of 8704 still counts as background, 8705 does not.
                ASSERT_EQ(fastA[i], mx <= 17 * 512 ? 255 : e.anisotropy) << c.w << "x" << c.h << " block " << bx << "," << by;
            }
    }
}

}  // namespace
}  // namespace vz::fp
