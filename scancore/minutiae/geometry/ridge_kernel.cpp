#include "scancore/minutiae/geometry/ridge_kernel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>
#include <algorithm>

#include <emmintrin.h>  // SSE2: part of every x86-64

namespace vz::fp {

namespace {

struct KernelSet {
    RidgeKernel kernels[120];
};

// Each of the five sample points at distance 1..5 along the orientation is split over
// the four pixels around it with weights in 101ths, so every point carries 101 * 101.
// The mirrored points land on the mirrored pixels, so one side is stored.
KernelSet Build() {
    KernelSet set{};
    for (int d = 0; d < 120; ++d) {
        const double a = d * 1.5 * M_PI / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        std::map<std::pair<int, int>, int> weights;  // (dy, dx) -> weight, on the -P side
        int centre = 10201;
        for (int t = 1; t <= 5; ++t) {
            const double px = t * c, py = t * s;
            const int fx = static_cast<int>(std::floor(px)), fy = static_cast<int>(std::floor(py));
            const int ax = static_cast<int>(std::lround((px - fx) * 101.0));
            const int ay = static_cast<int>(std::lround((py - fy) * 101.0));
            const int wx[2] = {101 - ax, ax}, wy[2] = {101 - ay, ay};
            for (int iy = 0; iy < 2; ++iy) {
                for (int ix = 0; ix < 2; ++ix) {
                    const int w = wx[ix] * wy[iy];
                    if (w == 0) continue;
                    const int dx = fx + ix, dy = fy + iy;
                    if (dx == 0 && dy == 0) {
                        centre += 2 * w;  // the point and its mirror both fall on the centre
                        continue;
                    }
                    weights[{-dy, -dx}] += w;
                }
            }
        }
        // Keep the 12 heaviest taps; the weight of any lighter ones goes to the centre,
        // which keeps the kernel's sum and its symmetry.
        std::vector<std::pair<int, std::pair<int, int>>> taps;
        for (const auto& [offset, w] : weights) taps.push_back({w, offset});
        std::stable_sort(taps.begin(), taps.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        RidgeKernel& k = set.kernels[d];
        k.count = 0;
        for (const auto& [w, offset] : taps) {
            if (k.count < kMaxTaps) k.taps[k.count++] = {static_cast<std::int8_t>(offset.first), static_cast<std::int8_t>(offset.second), w};
            else centre += 2 * w;
        }
        k.centre = centre;
    }
    return set;
}

}  // namespace

const RidgeKernel* RidgeKernels() {
    static const KernelSet set = Build();
    return set.kernels;
}

RidgeSmoother::RidgeSmoother(const std::uint8_t* image, int width, int height)
    : width_(width), height_(height), stride_(width + 2 * kPadX),
      image_(std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(width) * height)),
      wide_(std::make_unique_for_overwrite<std::int16_t[]>(static_cast<std::size_t>(stride_) * (height + 2 * kPadY))),
      centre_{}, weights_{}, offsets_{}, pairWeights_{}, pairOffsets_{} {
    // Only the padding is cleared: LoadRows writes the rest.
    std::int16_t* top = wide_.get();
    std::fill(top, top + kPadY * stride_ + kPadX, 0);
    for (int y = 0; y + 1 < height; ++y) std::fill(WideAt(width, y), WideAt(0, y + 1), 0);
    std::fill(WideAt(width, height - 1), top + static_cast<std::size_t>(stride_) * (height + 2 * kPadY), 0);
    LoadRows(image, 0, height);
    const RidgeKernel* k = RidgeKernels();
    for (int d = 0; d < 120; ++d) {
        centre_[d] = k[d].centre;
        for (int i = 0; i < k[d].count; ++i) {
            weights_[d][i] = k[d].taps[i].weight;
            offsets_[d][i] = k[d].taps[i].dy * width + k[d].taps[i].dx;
        }
        // The pairs: (centre, tap 0), (tap 1, tap 2), ...; a missing tap has weight and offset 0.
        // Every weight is below 2^15 (the heaviest, a centre, is about 12,400), so the pairs
        // fit 16-bit lanes; pixel pair sums are at most 510.
        auto tap = [](const int* from, int i) { return i < kMaxTaps ? from[i] : 0; };
        for (int j = 0; j < kPairs; ++j) {
            const unsigned wa = j == 0 ? centre_[d] : weights_[d][2 * j - 1], wb = tap(weights_[d], 2 * j);
            // In the padded copy, a row is stride_ words on.
            auto wide = [&](int i) { return i < k[d].count ? k[d].taps[i].dy * stride_ + k[d].taps[i].dx : 0; };
            const std::uint32_t oa = j == 0 ? 0 : wide(2 * j - 1), ob = wide(2 * j);
            for (int lane = 0; lane < 4; ++lane) pairWeights_[d][j][lane] = static_cast<int>(wb << 16 | wa);
            pairOffsets_[d][j] = static_cast<std::int64_t>(std::uint64_t{ob} << 32 | oa);
        }
    }
}

void RidgeSmoother::LoadRows(const std::uint8_t* image, int y0, int y1) {
    const std::size_t from = static_cast<std::size_t>(y0) * width_, to = static_cast<std::size_t>(y1) * width_;
    std::copy(image + from, image + to, image_.get() + from);
    for (int y = y0; y < y1; ++y) std::copy(image + y * width_, image + (y + 1) * width_, WideAt(0, y));
}

namespace {

// A kernel as its lane passes read it: the weight pairs and the offset pairs.
struct LaneKernel {
    const int (*weights)[4];
    const std::int64_t* offsets;
};

// The quotients sum / kKernelSum of eight lane sums, packed from the low byte up: a
// multiply by m = floor(2^42 / kKernelSum) + 1 and a shift. The excess
// sum * (m - 2^42 / kKernelSum) / 2^42 stays below 2^25 / 2^42 < 1 / kKernelSum for the
// sums that occur (at most 255 * kKernelSum < 2^25), so every quotient is exact.
constexpr int kDivisor42 = static_cast<int>((1ULL << 42) / kKernelSum + 1);

[[gnu::always_inline]] inline std::uint64_t DivideAndPack(__m128i lo, __m128i hi) {
    const __m128i m = _mm_set1_epi32(kDivisor42);
    auto divide = [&](__m128i v) {
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(v, m), 42);
        const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(v, 32), m), 42);
        return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    };
    const __m128i words = _mm_packs_epi32(divide(lo), divide(hi));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
}

// The kernel sums of the eight pixels from q on under kernel k, unscaled: lanes 0-3 in
// lo, 4-7 in hi. Each lane pair (a, b) of a pixel meets its weight pair in one multiply-add.
[[gnu::always_inline]] inline void LaneSums(LaneKernel k, const std::int16_t* q, __m128i& lo, __m128i& hi) {
    auto at = [&](std::ptrdiff_t off) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + off)); };
    auto mirrored = [&](std::ptrdiff_t off) { return _mm_add_epi16(at(off), at(-off)); };
    auto weights = [&](int j) { return _mm_load_si128(reinterpret_cast<const __m128i*>(k.weights[j])); };
    __m128i a = at(0), b = mirrored(static_cast<std::int32_t>(k.offsets[0] >> 32)), w = weights(0);  // centre, tap 0
    lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w);
    hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w);
    // Every kernel runs all the pairs (the missing ones weigh 0): a loop of one length
    // whatever the orientation is cheaper than the jumps a varying one mispredicts.
    for (int j = 1; j < 1 + kMaxTaps / 2; ++j) {
        const std::int64_t both = k.offsets[j];
        a = mirrored(static_cast<std::int32_t>(both));
        b = mirrored(static_cast<std::int32_t>(both >> 32));
        w = weights(j);
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), w));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), w));
    }
}

// The smoothed values of the eight pixels from q on, packed from the low byte up.
[[gnu::always_inline]] inline std::uint64_t SmoothLanes(LaneKernel k, const std::int16_t* q) {
    __m128i lo, hi;
    LaneSums(k, q, lo, hi);
    return DivideAndPack(lo, hi);
}

// How many of the kLanes directions from d on equal the first.
[[gnu::always_inline]] inline int RunLength(const std::uint8_t* d) {
    std::uint64_t lanes;
    std::memcpy(&lanes, d, 8);
    lanes ^= 0x0101010101010101ULL * d[0];
    return lanes ? __builtin_ctzll(lanes) / 8 : 8;
}

// Where a coordinate lies against the edges for the clipped kernels: 0..4 its distance
// from the low edge, 10 - distance from the high edge, 5 at least 5 from both.
int EdgeClass(int v, int size) { return v < 5 ? v : v >= size - 5 ? 10 - (size - 1 - v) : 5; }

// The weights of the taps inside the image for each orientation and edge class of x and y.
struct ClippedTotals {
    int total[120][11][11];
};

const ClippedTotals& Totals() {
    static const auto totals = [] {
        auto t = std::make_unique<ClippedTotals>();
        auto inside = [](int offset, int edge) { return edge < 5 ? offset >= -edge : edge > 5 ? offset <= 10 - edge : true; };
        const RidgeKernel* k = RidgeKernels();
        for (int d = 0; d < 120; ++d)
            for (int cx = 0; cx < 11; ++cx)
                for (int cy = 0; cy < 11; ++cy) {
                    int total = k[d].centre;
                    for (int i = 0; i < k[d].count; ++i)
                        for (int sign : {-1, 1})
                            if (inside(sign * k[d].taps[i].dx, cx) && inside(sign * k[d].taps[i].dy, cy)) total += k[d].taps[i].weight;
                    t->total[d][cx][cy] = total;
                }
        return t;
    }();
    return *totals;
}

}  // namespace

// Pixels x0..x1-1 of row y near the border: the sum over the whole kernel reads zeros
// outside the image, so it is the sum of the taps inside, and their weights come from a
// table by where the pixel lies against the edges.
void RidgeSmoother::SmoothBorder(int y, int x0, int x1, const std::uint8_t* directions, std::uint8_t* out) const {
    const std::uint8_t* row = image_.get() + y * width_;
    const auto& totals = Totals().total;
    const int cy = EdgeClass(y, height_);
    for (int x = x0; x < x1;) {
        const int d = directions[x];
        int n = 1;
        while (n < kLanes && x + n < x1 && directions[x + n] == d) ++n;
        if (d < 120) {
            __m128i lo, hi;
            LaneSums(LaneKernel{pairWeights_[d], pairOffsets_[d]}, WideAt(x, y), lo, hi);
            alignas(16) int sums[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(sums), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(sums + 4), hi);
            for (int i = 0; i < n; ++i) out[x + i] = static_cast<std::uint8_t>(sums[i] / totals[d][EdgeClass(x + i, width_)][cy]);
        } else {
            for (int i = x; i < x + n; ++i)
                out[i] = d == kLeaveAsIs ? row[i] : static_cast<std::uint8_t>(At(d, i, y));
        }
        x += n;
    }
}

void RidgeSmoother::SmoothRow(int y, const std::uint8_t* directions, std::uint8_t* out) const {
    const std::uint8_t* row = image_.get() + y * width_;
    const std::int16_t* wide = WideAt(0, y);
    auto kernel = [&](int d) { return LaneKernel{pairWeights_[d], pairOffsets_[d]}; };
    if (width_ <= 10 || height_ <= 10) {  // the edge classes need 5 pixels clear of both edges
        for (int x = 0; x < width_; ++x)
            out[x] = directions[x] == kLeaveAsIs ? row[x] : static_cast<std::uint8_t>(At(directions[x], x, y));
        return;
    }
    if (y < 5 || y >= height_ - 5) {
        SmoothBorder(y, 0, width_, directions, out);
        return;
    }
    SmoothBorder(y, 0, 5, directions, out);
    // Orientations change slowly along a row: the pixels that share the first one's
    // orientation among the next kLanes take one pass of the kernel. Every step stores
    // kLanes values and moves on by the n it got right; the next step overwrites the rest.
    const int last = width_ - 5;
    int x = 5;
    while (x + kLanes <= last) {
        const int d = directions[x];
        int n = RunLength(directions + x);
        if (d < 120) {
            const std::uint64_t values = SmoothLanes(kernel(d), wide + x);
            std::memcpy(out + x, &values, kLanes);
        } else if (d == kLeaveAsIs) {
            // Where little is smoothed, whole stretches are left: copied at once.
            int end = x + n;
            for (std::uint64_t next; n == kLanes && end + kLanes <= last; end += kLanes) {
                std::memcpy(&next, directions + end, kLanes);
                if (next != ~0ULL) break;
            }
            std::memcpy(out + x, row + x, static_cast<std::size_t>(std::max(end - x, kLanes)));
            x = end;
            continue;
        } else {
            for (int i = x; i < x + n; ++i) out[i] = static_cast<std::uint8_t>(At(d, i, y));
        }
        x += n;
    }
    // The last few before the margin: the padding lets their lanes run past it.
    while (x < last) {
        const int d = directions[x];
        int n = 1;
        while (x + n < last && n < kLanes && directions[x + n] == d) ++n;
        if (d < 120) {
            const std::uint64_t values = SmoothLanes(kernel(d), wide + x);
            for (int i = 0; i < n; ++i) out[x + i] = static_cast<std::uint8_t>(values >> (8 * i));
        } else {
            for (int i = x; i < x + n; ++i) out[i] = d == kLeaveAsIs ? row[i] : static_cast<std::uint8_t>(At(d, i, y));
        }
        x += n;
    }
    SmoothBorder(y, last, width_, directions, out);
}

namespace {

// The kernels padded to kMaxTaps taps (weight 0 at offset 0), with how far they reach:
// loops of one length whatever the orientation.
struct PaddedKernel {
    int centre;
    int reachX, reachY;  // the largest |dx| and |dy| of the taps
    int dx[kMaxTaps], dy[kMaxTaps], weight[kMaxTaps];
};

const PaddedKernel* PaddedKernels() {
    static const auto kernels = [] {
        std::vector<PaddedKernel> padded(120, PaddedKernel{});
        const RidgeKernel* k = RidgeKernels();
        for (int d = 0; d < 120; ++d) {
            padded[d].centre = k[d].centre;
            for (int i = 0; i < k[d].count; ++i) {
                padded[d].dx[i] = k[d].taps[i].dx;
                padded[d].dy[i] = k[d].taps[i].dy;
                padded[d].weight[i] = k[d].taps[i].weight;
                padded[d].reachX = std::max(padded[d].reachX, std::abs(padded[d].dx[i]));
                padded[d].reachY = std::max(padded[d].reachY, std::abs(padded[d].dy[i]));
            }
        }
        return padded;
    }();
    return kernels.data();
}

}  // namespace

int SmoothAlongRidge(const std::uint8_t* image, int width, int height, int orientation, int x, int y) {
    const int d = orientation & 127;
    const std::uint8_t* p = image + y * width + x;
    if (d >= 120) {
        if (x >= 1 && y >= 1 && x < width - 1 && y < height - 1)
            return (p[-width - 1] + p[-width] + p[-width + 1] + p[-1] + p[0] + p[1] + p[width - 1] + p[width] +
                    p[width + 1]) / 9;
        int sum = 0, n = 0;
        for (int yy = y - 1; yy <= y + 1; ++yy) {
            if (yy < 0 || yy >= height) continue;
            for (int xx = x - 1; xx <= x + 1; ++xx) {
                if (xx < 0 || xx >= width) continue;
                sum += image[yy * width + xx];
                ++n;
            }
        }
        return sum / n;
    }
    const PaddedKernel& k = PaddedKernels()[d];
    // Where every tap lies inside the image the clipped mean below is this one.
    if (x >= k.reachX && y >= k.reachY && x < width - k.reachX && y < height - k.reachY) {
        int sum = *p * k.centre;
        for (int i = 0; i < kMaxTaps; ++i) {
            const int off = k.dy[i] * width + k.dx[i];
            sum += k.weight[i] * (p[off] + p[-off]);
        }
        return sum / kKernelSum;
    }
    // Only the taps inside the image count; the sums stay below 255 * kKernelSum. Selects in
    // place of jumps: which taps fall outside changes from pixel to pixel.
    auto inside = [&](int xx, int yy) {
        return (static_cast<unsigned>(xx) < static_cast<unsigned>(width)) & (static_cast<unsigned>(yy) < static_cast<unsigned>(height));
    };
    int sum = *p * k.centre, total = k.centre;
    for (int i = 0; i < kMaxTaps; ++i) {
        const int off = k.dy[i] * width + k.dx[i];
        const bool plus = inside(x + k.dx[i], y + k.dy[i]), minus = inside(x - k.dx[i], y - k.dy[i]);
        const int wPlus = plus ? k.weight[i] : 0, wMinus = minus ? k.weight[i] : 0;
        sum += wPlus * p[plus ? off : 0] + wMinus * p[minus ? -off : 0];
        total += wPlus + wMinus;
    }
    return sum / total;
}

}  // namespace vz::fp
