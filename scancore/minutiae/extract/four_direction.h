// Ridge orientation from grey variation in four directions: across a window the sums of
// horizontal, vertical and the two diagonal differences; the orientation is the one of
// least variation, interpolated between the two quietest neighbouring directions.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scancore/imaging/vector_path.h"
#include "scancore/imaging/window_sum.h"

#if VZ_HAVE_AVX2_PATH && !defined(__clang__)
#include <immintrin.h>
#endif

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

// PixelVariation of the pixels x0..x1 of row y, interleaved: out[4 * (x - x0) + c]. Every
// pixel read must lie inside the image (1 <= x0, x1 <= width - 2, 1 <= y <= height - 2).
inline void RowVariation(const std::uint8_t* image, int width, int y, int x0, int x1, std::int16_t* out) {
    const std::uint8_t* up = image + (y - 1) * width + x0;
    const std::uint8_t* mid = image + y * width + x0;
    const std::uint8_t* down = image + (y + 1) * width + x0;
    // Differences of bytes as a byte: the larger less the smaller.
    auto d = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(std::max(a, b) - std::min(a, b)); };
    for (int i = 0; i <= x1 - x0; ++i) {
        const std::uint8_t c = mid[i];
        out[4 * i] = static_cast<std::int16_t>(d(c, mid[i - 1]) + d(c, mid[i + 1]));
        out[4 * i + 1] = static_cast<std::int16_t>(d(c, up[i]) + d(c, down[i]));
        out[4 * i + 2] = static_cast<std::int16_t>(d(c, up[i - 1]) + d(c, down[i + 1]));
        out[4 * i + 3] = static_cast<std::int16_t>(d(c, up[i + 1]) + d(c, down[i - 1]));
    }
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

// Truncated a / b through a double division: exact for 32-bit operands, since a quotient
// that is not whole lies at least 1 / |b|, relatively 2^-31, from the next whole number,
// far beyond the 2^-53 rounding of a double.
inline int Quotient(std::int32_t a, std::int32_t b) { return static_cast<int>(double(a) / double(b)); }

// EstimateOrientation for sums up to kNarrowSumLimit, in 32-bit arithmetic: |offset| <= 45
// (|3(s[p60] - s[q60]) + s[q] - s[p]| <= 3 |f|, each difference bounded by the two values'
// distances to the maximum), so g stays within one sum and a * 255 within 510 sums.
// Without `Anisotropy` only the orientation is worked out.
constexpr std::int32_t kNarrowSumLimit = 4000000;

template <bool Anisotropy = true>
inline OrientationEstimate EstimateOrientationNarrow(const std::int32_t s[4]) {
    const std::int32_t mx = std::max(std::max(s[0], s[1]), std::max(s[2], s[3]));
    const std::int32_t f = s[0] + s[1] + s[2] + s[3] - 4 * mx;
    if (f == 0) return {127, 255};
    // The quietest neighbouring pair, the first of equals in the order (30, 60), (60, 90),
    // (90, 0), (0, 30); p and q its directions, p60 and q60 the ones across from them.
    const std::int32_t v12 = s[1] + s[2], v23 = s[2] + s[3], v30 = s[3] + s[0], v01 = s[0] + s[1];
    int p = 1, base = 45;
    std::int32_t bestSum = v12;
    if (v23 < bestSum) { bestSum = v23; p = 2; base = 75; }
    if (v30 < bestSum) { bestSum = v30; p = 3; base = 105; }
    if (v01 < bestSum) { p = 0; base = 15; }
    const int q = (p + 1) & 3, p60 = (p + 2) & 3, q60 = (q + 2) & 3;
    const int offset = Quotient((3 * s[p60] + s[q] - 3 * s[q60] - s[p]) * 15, f);
    int orientation = base + offset;
    if (orientation >= 120) orientation -= 120;
    if (orientation < 0) orientation += 120;
    if constexpr (!Anisotropy) {
        return {orientation, 255};
    } else {
        std::int32_t a = s[p], b = s[p60];
        if (s[q] < s[p]) { a = s[q]; b = s[q60]; }
        const std::int32_t g = (15 - std::abs(offset)) * (b - a) / 30;
        a = std::max(a - g, 0);
        const std::int32_t den = b + g;
        if (den == 0) return {orientation, 255};
        if (den < 0) return {orientation, 0};
        if (a >= den) return {orientation, 255};  // the ratio is clipped to 255 from here on
        return {orientation, Quotient(a * 255, den)};
    }
}

// EstimateOrientationNarrow for four (I4) or eight (I8, in AVX2 code) pixels at once, one
// in each lane, without branches. Lanes whose result is set aside (a flat window, a ratio
// clipped) divide by 1 instead.
namespace lanes {

#if defined(__GNUC__) && !defined(__clang__)
// The eight-lane forms are only ever inlined into AVX2 code, where the ABI question of the
// warning does not arise.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// Forced inline: in AVX2 code the eight-lane forms must not become calls of baseline copies.
#define VZ_LANE inline __attribute__((always_inline))

using I4 = std::int32_t __attribute__((vector_size(16)));
using D4 = double __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));
using D8 = double __attribute__((vector_size(64)));

// The vector of doubles with the lanes of I.
template <class I>
struct WideOf;
template <>
struct WideOf<I4> {
    using type = D4;
};
template <>
struct WideOf<I8> {
    using type = D8;
};
template <class I>
using Wide = typename WideOf<I>::type;

template <class I>
constexpr int kLanes = sizeof(I) / sizeof(std::int32_t);

template <class I = I4>
VZ_LANE I Splat(std::int32_t v) {
    return I{} + v;
}
template <class I>
VZ_LANE I Select(I mask, I a, I b) {
    return (mask & a) | (~mask & b);
}
template <class I>
VZ_LANE I Max(I a, I b) {
    return Select(a > b, a, b);
}
template <class I>
VZ_LANE I Abs(I v) {
    const I sign = v >> 31;
    return (v ^ sign) - sign;
}
template <class I>
VZ_LANE void Store(I v, std::int32_t* out) {
    __builtin_memcpy(out, &v, sizeof v);
}

// Row results of 0..255 into bytes, keeping the bits of `keep` there: in one vector loop
// rather than lane by lane.
VZ_LANE void Narrow(const std::int32_t* values, std::uint8_t* out, int n, std::uint8_t keep = 0) {
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((out[i] & keep) | values[i]);
}

// As Quotient, lane by lane.
template <class I>
VZ_LANE I Quotient(I a, I b) {
    return __builtin_convertvector(__builtin_convertvector(a, Wide<I>) / __builtin_convertvector(b, Wide<I>), I);
}
// Diagonal, lane by lane, for sums up to kNarrowSumLimit: 0.71 as a double lies 5 * 10^-17
// (relatively) below 0.71, so where 0.71 s is a whole number k (below 2^22) the product
// still rounds to k, less than half a step (2^-30) away; otherwise it lies at least 0.01
// above the whole number below it.
template <class I>
VZ_LANE I Diagonal(I sum) {
    return __builtin_convertvector(__builtin_convertvector(sum, Wide<I>) * 0.71, I);
}

// Truncated p / 30 for |p| < 2^26 (g below: |p| <= 30 sums): the factor is the double
// just above 1 / 30, so the product lands no nearer zero than p / 30 and, for these p,
// short of the next whole number, as with Diagonal.
template <class I>
VZ_LANE I DivideBy30(I p) {
    return __builtin_convertvector(__builtin_convertvector(p, Wide<I>) * 0x1.1111111111112p-5, I);
}

#if VZ_HAVE_AVX2_PATH && !defined(__clang__)
// In AVX2 code the two scalings above as integer multiplies, which take far fewer steps
// than conversions to double and back. (Clang will not call these from the shared
// templates, so its builds keep the conversions, which give the same values.) High half of the 64-bit product u * m, lane by lane.
VZ_TARGET_AVX2 inline I8 MulHigh(I8 u, std::uint32_t m) {
    const __m256i v = reinterpret_cast<__m256i>(u), f = _mm256_set1_epi32(static_cast<int>(m));
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(v, f), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(v, 32), f);
    return reinterpret_cast<I8>(_mm256_blend_epi32(even, odd, 0xAA));
}
// m = ceil(0.71 * 2^32) lies 0.84 above 0.71 * 2^32: for sums up to kNarrowSumLimit the
// product exceeds 0.71 s by less than 0.001, while 0.71 s is short of the next whole
// number by at least 0.01.
VZ_TARGET_AVX2 inline I8 Diagonal(I8 sum) { return MulHigh(sum, 3049426781u); }
// m = ceil(2^32 / 30) lies 0.47 above 2^32 / 30: for |p| up to 30 sums the product exceeds
// |p| / 30 by less than 0.014, while |p| / 30 is short of the next whole number by at
// least 1 / 30. Truncated towards zero as the division is.
VZ_TARGET_AVX2 inline I8 DivideBy30(I8 p) {
    const I8 sign = p >> 31;
    return (MulHigh((p ^ sign) - sign, 143165577u) ^ sign) - sign;
}
#endif

// Truncated a / b in eight lanes through a float division, corrected by one step: exact
// wherever |a / b| < 2^20 (the float quotient of the rounded operands lies within 2^-22
// of a / b relatively, so less than one from it), which every lane whose quotient is
// kept meets here (at most 255). Other lanes may come out wrong.
VZ_LANE I8 Quotient(I8 a, I8 b) {
    using F8 = float __attribute__((vector_size(32)));
    using U8 = std::uint32_t __attribute__((vector_size(32)));
    const I8 negative = (a ^ b) >> 31;
    const I8 ua = Abs(a), ub = Abs(b);
    I8 q = __builtin_convertvector(__builtin_convertvector(ua, F8) / __builtin_convertvector(ub, F8), I8);
    const I8 rest = (I8)((U8)ua - (U8)q * (U8)ub);  // wraps only in lanes that are set aside
    q += (rest >> 31) | ((rest >= ub) & 1);  // -1 where the rest is negative, +1 where it is b or more
    return (q ^ negative) - negative;
}

template <class I>
struct EstimateOf {
    I orientation, anisotropy, mx;
};
using Estimate = EstimateOf<I4>;

// The estimate in two steps, each with one division, so that a row can run the first
// over all its pixels and then the second, and the divisions of neighbouring pixels overlap.
template <class I>
struct OrientationOf {
    I orientation, offset, a, b, flat, mx;
};
using Orientation = OrientationOf<I4>;

// Whether a row runs the two steps one after the other: it pays with four lanes; eight
// lanes give the divisions enough overlap within one step, and keeping their partial
// results costs more than it saves.
template <class I>
constexpr bool kTwoSteps = kLanes<I> == 4;

// An OrientationOf<I> kept between the two steps, in memory of no particular alignment.
template <class I>
struct Partial {
    unsigned char bytes[sizeof(OrientationOf<I>)];
    VZ_LANE void Put(const OrientationOf<I>& o) { __builtin_memcpy(bytes, &o, sizeof o); }
    VZ_LANE OrientationOf<I> Get() const {
        OrientationOf<I> o;
        __builtin_memcpy(&o, bytes, sizeof o);
        return o;
    }
};

// Row buffers for the two-step estimate under either lane count: `count` values a pixel,
// and room for the Partial of every block of pixels.
class RowScratch {
public:
    static constexpr std::size_t kPartialBytes = sizeof(Partial<I4>) / kLanes<I4>;
    RowScratch(int width, int count)
        : values_(static_cast<std::size_t>(std::max(width, 0)) * count, 0),
          partial_(static_cast<std::size_t>(std::max(width, 0)) * kPartialBytes) {}
    std::int32_t* values() { return values_.data(); }
    unsigned char* partial() { return partial_.data(); }

private:
    std::vector<std::int32_t> values_;
    std::vector<unsigned char> partial_;
};
static_assert(sizeof(Partial<I8>) / kLanes<I8> == RowScratch::kPartialBytes);

template <class I>
VZ_LANE OrientationOf<I> Orient(I s0, I s1, I s2, I s3) {
    const I mx = Max(Max(s0, s1), Max(s2, s3));
    const I total = s0 + s1 + s2 + s3;
    const I f = total - (mx << 2);
    const I flat = f == 0;
    const I v12 = s1 + s2, v23 = s2 + s3, v30 = s3 + s0, v01 = s0 + s1;
    // The pair choices in the scalar order, a later one overriding an earlier one: p is
    // 1, 2, 3 or 0, told apart by whether it is odd and whether it is 2 or 3.
    const I m2 = v23 < v12;
    I best = Select(m2, v23, v12);
    const I m3 = v30 < best;
    best = Select(m3, v30, best);
    const I m0 = v01 < best;
    best = Select(m0, v01, best);
    const I odd = ~m0 & (m3 | ~m2), upper = ~m0 & (m3 | m2);
    // With d[k] = s[k + 1] - s[k]: the numerator is 15 (d[p] - 3 d[p + 2]), the smaller of the
    // pair is (best - |d[p]|) / 2 and the larger of the two across (total - best +- d[p + 2]) / 2.
    const I x = Select(odd, s2 - s1, s1 - s0), y = Select(odd, s0 - s3, s3 - s2);
    const I dp = Select(upper, y, x), dp2 = Select(upper, x, y);
    const I numerator = (dp - dp2 * 3) * 15;
    // Flat lanes (f == 0, so f - flat == 1) divide by 1 and take offset 0.
    const I offset = ~flat & Quotient(numerator, f - flat);
    I orientation = (odd & 30) + (upper & 60) + 15 + offset;
    orientation -= (orientation > 119) & 120;
    orientation += (orientation >> 31) & 120;
    orientation = Select(flat, Splat<I>(127), orientation);
    // a is s[q] where s[q] < s[p], else s[p]; b the one across from it.
    const I notLess = ~(dp >> 31);  // -1 where s[q] >= s[p]
    const I a = (best - Abs(dp)) >> 1;
    const I b = (total - best + ((dp2 ^ notLess) - notLess)) >> 1;
    return {orientation, offset, a, b, flat, mx};
}

template <class I>
VZ_LANE I AnisotropyOf(const OrientationOf<I>& o) {
    const I g = DivideBy30((15 - Abs(o.offset)) * (o.b - o.a));
    I a = o.a - g;
    a &= ~(a >> 31);  // at least 0
    const I den = o.b + g;
    const I positive = den > 0;
    // 255 where a >= den, 0 where den < 0, 255 where den == 0 or the window is flat.
    I ratio = Select(den > a, Quotient(a * 255, (positive & den) - ~positive), Splat<I>(255));
    ratio &= ~(den >> 31);
    return ratio | (((den == 0) | o.flat) & 255);
}

template <bool Anisotropy = true, class I>
VZ_LANE EstimateOf<I> EstimateOrientation(I s0, I s1, I s2, I s3) {
    const OrientationOf<I> o = Orient(s0, s1, s2, s3);
    if constexpr (!Anisotropy)
        return {o.orientation, Splat<I>(255), o.mx};
    else
        return {o.orientation, AnisotropyOf(o), o.mx};
}

// The sums of four pixels in a row, each as EstimateOrientation takes them (s[0]
// horizontal, s[1] the scaled "\" diagonal, s[2] vertical, s[3] the scaled "/"), from
// sums[4 * i + c] in PixelVariation order; the diagonals not yet scaled.
VZ_LANE void LoadUnscaled(const std::int32_t* sums, I4 s[4]) {
    I4 r[4];
    __builtin_memcpy(r, sums, sizeof r);
    const I4 hv01 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5), hv23 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const I4 dd01 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7), dd23 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    s[0] = __builtin_shufflevector(hv01, hv23, 0, 1, 4, 5);
    s[2] = __builtin_shufflevector(hv01, hv23, 2, 3, 6, 7);
    s[1] = __builtin_shufflevector(dd01, dd23, 0, 1, 4, 5);
    s[3] = __builtin_shufflevector(dd01, dd23, 2, 3, 6, 7);
}
VZ_LANE void LoadUnscaled(const std::int32_t* sums, I8 s[4]) {
    I4 lo[4], hi[4];
    LoadUnscaled(sums, lo);
    LoadUnscaled(sums + 16, hi);
    for (int c = 0; c < 4; ++c) s[c] = __builtin_shufflevector(lo[c], hi[c], 0, 1, 2, 3, 4, 5, 6, 7);
}
template <class I>
VZ_LANE void Load(const std::int32_t* sums, I s[4]) {
    LoadUnscaled(sums, s);
    s[1] = Diagonal(s[1]);
    s[3] = Diagonal(s[3]);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace lanes

// Convenience for raw window sums in PixelVariation order (h, v, d1, d2).
inline OrientationEstimate EstimateFromSums(const std::int32_t* sums) {
    const std::int64_t s[4] = {sums[0], std::int64_t(sums[2]) * 71 / 100, sums[1], std::int64_t(sums[3]) * 71 / 100};
    return EstimateOrientation(s);
}

// Whether every window sum of the four variations (each at most 510 a pixel) stays within
// kNarrowSumLimit for windows of radius r on a width x height image.
inline bool NarrowWindows(int width, int height, int r) {
    return std::int64_t(510) * std::min(2 * r + 1, std::max(width - 2, 0)) * std::min(2 * r + 1, std::max(height - 2, 0)) <=
           kNarrowSumLimit;
}

// A diagonal sum scaled by 71 / 100 as EstimateOrientation takes it, for sums within kNarrowSumLimit.
inline std::int32_t Diagonal(std::int32_t sum) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) * 71u / 100u);
}

// Window sums of PixelVariation over the pixels 1..size-2, a row at a time, for images
// where NarrowWindows holds: for each row y for which wanted(y), row(y, sums) gets
// sums[4 * x + c] for every pixel x of the row.
template <class Wanted, class Row>
void VariationWindowSums(const std::uint8_t* image, int width, int height, int r, Wanted&& wanted, Row&& row) {
    const Region g = InnerImage(width, height);
    if (vz::inclusive::isEmpty(g)) {
        const std::vector<std::int32_t> zero(static_cast<std::size_t>(std::max(width, 0)) * 4, 0);
        for (int y = 0; y < height; ++y)
            if (wanted(y)) row(y, zero.data());
        return;
    }
    std::vector<std::int32_t> sums(static_cast<std::size_t>(width) * 4);
    SumColumnsOverRows<std::int16_t>(
        height, r, g.top, g.bottom, static_cast<std::size_t>(g.right - g.left + 1) * 4,
        [&](int y, std::int16_t* values) { RowVariation(image, width, y, g.left, g.right, values); },
        [&](int y, const std::int32_t* columns, int) {
            if (!wanted(y)) return;
            SumAlongRow<4>(columns, width, r, g, sums.data());
            row(y, static_cast<const std::int32_t*>(sums.data()));
        });
}

// Orientation image of a grey image, each pixel estimated over the 25 x 25 window around
// it (rows and columns 1..size-2); bit 7 of `orientation` is kept. anisotropy may be null,
// and then pixels whose bit 7 is set are left as they are.
void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy);

}  // namespace vz::fp
