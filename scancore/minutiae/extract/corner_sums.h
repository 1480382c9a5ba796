// Window sums of a byte image from sums over its top-left corners, for the stages that
// take window means or counts over square windows clipped to the image.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scancore/imaging/vector_path.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp::corner {

// floor(a / b) for 0 <= a <= 255 * b, 0 < b < kFloatCount. The float division is exact
// there: a and b are exact floats, the quotient (under 256) is rounded by at most 2^-17,
// and a quotient that is not whole lies at least 1/b below the next whole number.
constexpr int kFloatCount = 1 << 16;
[[gnu::always_inline]] inline int FloorDivide(int a, int b) { return static_cast<int>(static_cast<float>(a) / static_cast<float>(b)); }

// out[x] = floor((left(x + r + 1) - left(x - r)) / b) for x0 <= x < x1, where left(x) =
// bottom[x] - top[x], window sums a <= 255 * b and 1 <= b <= 255, all in 16-bit lanes:
// a * floor((2^16 - 1) / b) / 2^16 falls short of a / b by at most a / 2^16 < 1, so its floor
// is the quotient or one less, and one comparison settles which ((q + 1) * b <= 256 * 255).
[[gnu::always_inline]] inline void ShortQuotients(const std::uint16_t* __restrict top, const std::uint16_t* __restrict bottom, int r, int x0, int x1,
                           std::uint16_t b, std::uint8_t* __restrict out) {
    const std::uint16_t m = static_cast<std::uint16_t>(65535u / b);
    auto left = [=](int x) { return static_cast<std::uint16_t>(bottom[x] - top[x]); };
    for (int x = x0; x < x1; ++x) {
        const std::uint16_t a = static_cast<std::uint16_t>(left(x + r + 1) - left(x - r));
        const std::uint16_t q = static_cast<std::uint16_t>((static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(m)) >> 16);
        const std::uint16_t next = static_cast<std::uint16_t>((q + 1) * b);
        out[x] = static_cast<std::uint8_t>(q + (next <= a));
    }
}

// The value a byte adds to the sums, given as a Sum or as a vector of them.
struct Bytes {
    template <class T>
    T operator()(T v) const {
        return v;
    }
};

namespace detail {

// Sixteen bytes of 16- or 32-bit lanes: a row's bytes widened, and a running sum within
// the vector in log2(lanes) shifted adds, so that a corner row takes no chain per pixel.
template <class Sum>
struct Lanes {
    static constexpr bool kVector = false;
};

#if defined(__SSE2__)
template <>
struct Lanes<std::uint16_t> {
    static constexpr bool kVector = true;
    static constexpr int kCount = 8;
    using V = std::uint16_t __attribute__((vector_size(16)));
    [[gnu::always_inline]] static V Widened(const std::uint8_t* p) {
        return V(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()));
    }
    [[gnu::always_inline]] static V RunningSum(V v) {
        __m128i m = __m128i(v);
        m = _mm_add_epi16(m, _mm_slli_si128(m, 2));
        m = _mm_add_epi16(m, _mm_slli_si128(m, 4));
        return V(_mm_add_epi16(m, _mm_slli_si128(m, 8)));
    }
    [[gnu::always_inline]] static V Last(V v) { return V(_mm_shuffle_epi32(_mm_shufflehi_epi16(__m128i(v), 0xff), 0xff)); }
};

template <>
struct Lanes<std::uint32_t> {
    static constexpr bool kVector = true;
    static constexpr int kCount = 4;
    using V = std::uint32_t __attribute__((vector_size(16)));
    [[gnu::always_inline]] static V Widened(const std::uint8_t* p) {
        int bytes;
        __builtin_memcpy(&bytes, p, sizeof bytes);
        const __m128i zero = _mm_setzero_si128();
        return V(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero));
    }
    [[gnu::always_inline]] static V RunningSum(V v) {
        __m128i m = __m128i(v);
        m = _mm_add_epi32(m, _mm_slli_si128(m, 4));
        return V(_mm_add_epi32(m, _mm_slli_si128(m, 8)));
    }
    [[gnu::always_inline]] static V Last(V v) { return V(_mm_shuffle_epi32(__m128i(v), 0xff)); }
};
#endif

}  // namespace detail

// Sums of an image over its top-left corners: row v holds at x the sum over the pixels
// above row v and left of column x, so that a window's sum, clipped to the image, takes
// four of them. Sum, unsigned, needs only to hold a window's sum: differences of wrapped
// corner sums stay exact. Only the rows that windows of radius up to `reach` around the current row
// take are kept, in a ring; the image rows are read as the windows reach them (fill(v,
// scratch) gives row v's bytes, widen turns a byte into the summed value), so the rows
// above may be overwritten by then.
template <class Sum, class Widen = Bytes>
class CornerSums {
public:
    CornerSums(Size s, int reach)
        : w_(s.width), h_(s.height), reach_(reach), ringRows_(std::max(std::min(2 * reach + 2, s.height + 1), 2)),
          ring_(static_cast<std::size_t>(ringRows_) * (s.width + 1), 0), bytes_(s.width) {}

    // The corner sums at a window's first row and one past its last: the window from
    // column x0 to x1 - 1 sums to (bottom[x1] - top[x1]) - (bottom[x0] - top[x0]).
    struct Band {
        const Sum *top, *bottom;
        int rows;
    };

    // The band of the windows of radius r (r <= reach) around row y, which must not come
    // before the rows asked for earlier.
    template <class Fill>
    [[gnu::always_inline]] Band Around(int y, int r, Fill&& fill) {
        Reach(y, fill);
        const int lo = std::max(y - r, 0), hi = std::min(y + r + 1, h_);
        return {Slot(lo), Slot(hi), hi - lo};
    }

private:
    [[gnu::always_inline]] Sum* Slot(int v) { return &ring_[static_cast<std::size_t>(v % ringRows_) * (w_ + 1)]; }

    // The loops work on local copies of the members, which their stores could otherwise alias.
    template <class Fill>
    [[gnu::always_inline]] void Reach(int y, Fill& fill) {
        const int w = w_, last = std::min(y + reach_ + 1, h_);
        for (; rows_ < last; ++rows_) {
            const std::uint8_t* bytes = fill(rows_, bytes_.data());
            const Sum* above = Slot(rows_);
            Sum* row = Slot(rows_ + 1);
            Sum run = 0;
            row[0] = 0;
            int x = 0;
            if constexpr (detail::Lanes<Sum>::kVector) {
                using L = detail::Lanes<Sum>;
                using V = typename L::V;
                V carry = {};  // the running sum so far, in every lane
                for (; x + L::kCount <= w; x += L::kCount) {
                    const V sums = L::RunningSum(Widen{}(L::Widened(bytes + x))) + carry;
                    carry = L::Last(sums);
                    V corner;
                    __builtin_memcpy(&corner, above + x + 1, sizeof corner);
                    corner += sums;
                    __builtin_memcpy(row + x + 1, &corner, sizeof corner);
                }
                run = carry[0];
            }
            for (; x < w; ++x) {
                run += Widen{}(static_cast<Sum>(bytes[x]));
                row[x + 1] = static_cast<Sum>(run + above[x + 1]);
            }
        }
    }

    int w_, h_, reach_, ringRows_, rows_ = 0;  // rows_: the last row made
    std::vector<Sum> ring_;
    std::vector<std::uint8_t> bytes_;
};

// Windows of bytes up to this radius sum below 2^16: (2 * 7 + 1)^2 * 255 = 57375.
constexpr int kSixteenBitReach = 7;

// The means of the windows of radius r along a band, into out.
template <class Sum>
[[gnu::always_inline]] inline void MeansOfRow(typename CornerSums<Sum>::Band band, int r, int w, std::uint8_t* out) {
    const Sum *top = band.top, *bottom = band.bottom;
    const int rows = band.rows;
    // The band's sum left of column x, 0 at column 0; a window's sum is a difference of two.
    auto left = [=](int x) { return static_cast<Sum>(bottom[x] - top[x]); };
    auto sum = [=](int x0, int x1) { return static_cast<int>(static_cast<Sum>(left(x1) - left(x0))); };
    if (w < 2 * r + 2 || rows * (2 * r + 1) >= kFloatCount) {  // windows clipped on both sides, or large ones
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(x - r, 0), x1 = std::min(x + r + 1, w);
            out[x] = static_cast<std::uint8_t>(sum(x0, x1) / (rows * (x1 - x0)));
        }
        return;
    }
    // Clipped on the left, whole, clipped on the right: each a loop the compiler vectorises.
    for (int x = 0; x < r; ++x) out[x] = static_cast<std::uint8_t>(FloorDivide(sum(0, x + r + 1), rows * (x + r + 1)));
    const int inner = rows * (2 * r + 1);
    if constexpr (sizeof(Sum) == 2) {
        if (inner <= 255) {  // 16-bit lanes throughout, and no division
            ShortQuotients(top, bottom, r, r, w - r, static_cast<std::uint16_t>(inner), out);
            for (int x = w - r; x < w; ++x) out[x] = static_cast<std::uint8_t>(FloorDivide(sum(x - r, w), rows * (w - x + r)));
            return;
        }
    }
    for (int x = r; x < w - r; ++x) out[x] = static_cast<std::uint8_t>(FloorDivide(sum(x - r, x + r + 1), inner));
    for (int x = w - r; x < w; ++x) out[x] = static_cast<std::uint8_t>(FloorDivide(sum(x - r, w), rows * (w - x + r)));
}

}  // namespace vz::fp::corner
