// Black-and-white ridge image with thresholds that adapt to the local ridge density.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "scancore/minutiae/extract/corner_sums.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

using namespace corner;

// Percent weights by orientation (period 60): diagonal ridges show more edge pixels.
constexpr std::int16_t kRidgeDensityWeight[60] = {
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93, 92, 91, 90, 89, 88, 87, 86, 85,
    84,  83,  82,  81, 80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79, 80, 81, 82, 83,
    84,  85,  86,  87, 88, 89, 90, 91, 92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100};

// The weight of a reliable orientation code (0..119) as steps down from 100, in byte
// arithmetic that vectorises where a table read would not: kRidgeDensityWeight falls by
// one at 3, 6, 7, 8 and 9 steps from the axes, by two at 11, by one from 12 to 25 and at 28.
template <class T>
[[gnu::always_inline]] constexpr T DensityWeight(T o) {
    const T a = o >= 60 ? T(o - 60) : o, d = a <= 30 ? a : T(60 - a);
    const T drops = T((d >= 3) + std::min<T>(std::max<T>(d, 5) - 5, 4) + 2 * (d >= 11) + std::min<T>(std::max<T>(d, 11) - 11, 14) + (d >= 28));
    return T(100 - drops);
}
static_assert([] {
    for (int o = 0; o < 120; ++o)
        if (DensityWeight<std::uint8_t>(static_cast<std::uint8_t>(o)) != kRidgeDensityWeight[o % 60]) return false;
    return true;
}());

// A pixel's reliable flag, and its reliable edge flag kShift bits up, so that one sum
// counts both. A window's counts stay below 2^kShift, so its sum holds both exactly even
// where the corner sums around it have wrapped. The codes are 0 (neither), kReliableCode
// and kReliableCode | kReliableEdgeCode.
constexpr std::uint8_t kReliableCode = 1, kReliableEdgeCode = 2;
template <class Sum, int kShift>
struct ReliableAndEdge {
    template <class T>  // a Sum or a vector of them
    T operator()(T code) const {
        return static_cast<T>((code & 1) + ((code >> 1) << kShift));
    }
};

// A pixel's darkness bits: set where it lies under the floor of the mean of its 7 x 7,
// 11 x 11 or 15 x 15 window, whose means are given.
constexpr std::uint8_t kDarkNear = 1, kDarkMiddle = 2, kDarkFar = 4;
[[gnu::always_inline]] inline std::uint8_t DarkBits(std::uint8_t value, std::uint8_t near, std::uint8_t middle, std::uint8_t far) {
    return static_cast<std::uint8_t>((value < near ? kDarkNear : 0) | (value < middle ? kDarkMiddle : 0) | (value < far ? kDarkFar : 0));
}

// Rows of an image as they stand.
struct RowsOf {
    ConstPixels image;
    int width;
    const std::uint8_t* operator()(int v, std::uint8_t*) const { return image + static_cast<std::size_t>(v) * width; }
};

// The share of reliable edge pixels among the reliable pixels of each window (0..255),
// weighted by the orientation, written over the reliable pixels of the thresholded print.
template <class Sum, int kShift>
[[gnu::always_inline]] inline void WeighEdges(Pixels threshold, ConstPixels orientation, ConstPixels code, Size s, int r) {
    const int w = s.width;
    constexpr Sum kLow = (Sum(1) << kShift) - 1;
    CornerSums<Sum, ReliableAndEdge<Sum, kShift>> corners(s, r);
    const RowsOf codes{code, w};
    std::vector<Sum> sums(w);
    std::vector<std::uint8_t> share(w);
    for (int y = 0; y < s.height; ++y) {
        const auto band = corners.Around(y, r, codes);
        const Sum *top = band.top, *bottom = band.bottom;
        auto left = [=](int x) { return bottom[x] - top[x]; };  // the band left of column x
        Sum* sum = sums.data();
        if (w < 2 * r + 2) {
            for (int x = 0; x < w; ++x) sum[x] = left(std::min(x + r + 1, w)) - left(std::max(x - r, 0));
        } else {  // clipped on the left, whole, clipped on the right
            for (int x = 0; x < r; ++x) sum[x] = left(x + r + 1);
            for (int x = r; x < w - r; ++x) sum[x] = left(x + r + 1) - left(x - r);
            for (int x = w - r; x < w; ++x) sum[x] = left(w) - left(x - r);
        }
        std::uint8_t* e = share.data();
        for (int x = 0; x < w; ++x) {
            const int reliable = static_cast<int>(sum[x] & kLow), edges = static_cast<int>(sum[x] >> kShift);
            // None reliable gives 0 (edges <= reliable); the float division is exact below 2^16.
            if constexpr (kShift == 16)
                e[x] = static_cast<std::uint8_t>(FloorDivide(edges * 255, reliable | (reliable == 0)));
            else
                e[x] = static_cast<std::uint8_t>(reliable > 0 ? edges * 255 / reliable : 0);
        }
        const std::size_t row = static_cast<std::size_t>(y) * w;
        const std::uint8_t* o = orientation + row;
        std::uint8_t* out = threshold + row;
        for (int x = 0; x < w; ++x) {  // the weights of unreliable codes are not used
            const std::uint8_t code = o[x];
            const std::uint16_t weighted = static_cast<std::uint16_t>(DensityWeight(code) * e[x]) / 100u;
            out[x] = Reliable(code) ? static_cast<std::uint8_t>(weighted) : out[x];
        }
    }
}

// The 7, 11 and 15 pixel window means of an image, a row at a time, top to bottom.
class RowMeans {
public:
    RowMeans(ConstPixels image, Size s)
        : w_(s.width), corners_(s, kSixteenBitReach), rows_{image, s.width}, means_(3 * static_cast<std::size_t>(s.width)) {}
    [[gnu::always_inline]] void Take(int y) {
        MeansOfRow<std::uint16_t>(corners_.Around(y, 3, rows_), 3, w_, m7());
        MeansOfRow<std::uint16_t>(corners_.Around(y, 5, rows_), 5, w_, m11());
        MeansOfRow<std::uint16_t>(corners_.Around(y, 7, rows_), 7, w_, m15());
    }
    std::uint8_t* m7() { return means_.data(); }
    std::uint8_t* m11() { return means_.data() + w_; }
    std::uint8_t* m15() { return means_.data() + 2 * w_; }

private:
    int w_;
    CornerSums<std::uint16_t> corners_;
    RowsOf rows_;
    std::vector<std::uint8_t> means_;
};

[[gnu::always_inline]] inline void ThresholdRows(ConstPixels orientation, Pixels threshold, Pixels dark, ConstPixels grey, Size s) {
    const int w = s.width;
    RowMeans means(grey, s);
    const std::uint8_t *m7 = means.m7(), *m11 = means.m11(), *m15 = means.m15();
    for (int y = 0; y < s.height; ++y) {
        means.Take(y);
        const std::size_t row = static_cast<std::size_t>(y) * w;
        const std::uint8_t *o = orientation + row, *v = grey + row;
        std::uint8_t *out = threshold + row, *d = dark + row;
        for (int x = 0; x < w; ++x) {  // bytes and a store at every pixel: the loop vectorises
            const std::uint8_t p = m7[x], q = m15[x], half = static_cast<std::uint8_t>((p & q) + ((p ^ q) >> 1));  // (p + q) / 2
            const std::uint8_t t = v[x] >= half ? 255 : 0;
            out[x] = Reliable(o[x]) ? t : out[x];
            d[x] = DarkBits(v[x], p, m11[x], q);
        }
    }
}

[[gnu::always_inline]] inline void MarkDarkRows(Pixels dark, ConstPixels grey, Size s) {
    const int w = s.width;
    RowMeans means(grey, s);
    const std::uint8_t *m7 = means.m7(), *m11 = means.m11(), *m15 = means.m15();
    for (int y = 0; y < s.height; ++y) {
        means.Take(y);
        const std::size_t row = static_cast<std::size_t>(y) * w;
        const std::uint8_t* v = grey + row;
        std::uint8_t* d = dark + row;
        for (int x = 0; x < w; ++x) d[x] = DarkBits(v[x], m7[x], m11[x], m15[x]);
    }
}

[[gnu::always_inline]] inline void EdgeDensityRows(Pixels threshold, ConstPixels orientation, Size s, int r) {
    const int w = s.width, h = s.height;
    // Codes of the pixels that count, the frame's left at 0. An edge pixel's 3 x 3 window
    // (clipped) holds neither only black nor only white.
    std::vector<std::uint8_t> code(static_cast<std::size_t>(w) * h, 0);
    std::vector<std::uint16_t> column(w);
    for (int y = 1; y < h - 1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * w;
        const std::uint8_t *a = threshold + row - w, *b = threshold + row, *c = threshold + row + w, *o = orientation + row;
        for (int x = 0; x < w; ++x) column[x] = static_cast<std::uint16_t>(a[x] + b[x] + c[x]);
        std::uint8_t* out = code.data() + row;
        for (int x = 1; x < w - 1; ++x) {
            // In 16 bits, so that the vectorised loop works on eight pixels at a time.
            const std::uint16_t sum = static_cast<std::uint16_t>(column[x - 1] + column[x] + column[x + 1]);
            const std::uint16_t reliable = Reliable(o[x]), edge = static_cast<std::uint16_t>(sum - 9) <= 2286 - 9;
            out[x] = static_cast<std::uint8_t>(reliable * (kReliableCode | (edge ? kReliableEdgeCode : 0)));
        }
    }
    // Packed in 32 bits wherever the windows hold fewer than 2^16 pixels.
    if (std::min(2 * r + 1, w) * std::min(2 * r + 1, h) < kFloatCount)
        WeighEdges<std::uint32_t, 16>(threshold, orientation, code.data(), s, r);
    else
        WeighEdges<std::uint64_t, 32>(threshold, orientation, code.data(), s, r);
}

[[gnu::always_inline]] inline void BinariseRows(ConstPixels orientation, Pixels grey, ConstPixels density, ConstPixels dark, Size s) {
    const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
    for (std::size_t i = 0; i < n; ++i) {  // bytes throughout: the loop vectorises
        const std::uint8_t d = density[i], window = d >= 130 ? kDarkNear : d >= 115 ? kDarkMiddle : kDarkFar;
        const std::uint8_t t = (dark[i] & window) ? 0 : 255;
        grey[i] = Reliable(orientation[i]) ? t : grey[i];
    }
}

}  // namespace

// The stages, each on the vector path the processor allows.
void ThresholdByMeans(ConstPixels orientation, Pixels threshold, Pixels dark, ConstPixels grey, Size s) {
    OnChosenPath<ThresholdRows>(orientation, threshold, dark, grey, s);
}

void MarkDarkPixels(Pixels dark, ConstPixels grey, Size s) {
    OnChosenPath<MarkDarkRows>(dark, grey, s);
}

void RidgeEdgeDensity(Pixels threshold, ConstPixels orientation, Size s, int r) {
    OnChosenPath<EdgeDensityRows>(threshold, orientation, s, r);
}

void AdaptiveBinarise(ConstPixels orientation, Pixels grey, ConstPixels density, ConstPixels dark, Size s) {
    OnChosenPath<BinariseRows>(orientation, grey, density, dark, s);
}

}  // namespace vz::fp
