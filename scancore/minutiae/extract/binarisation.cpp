// Black-and-white ridge image with thresholds that adapt to the local ridge density.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

// Percent weights by orientation (period 60): diagonal ridges show more edge pixels.
constexpr std::int16_t kRidgeDensityWeight[60] = {
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93, 92, 91, 90, 89, 88, 87, 86, 85,
    84,  83,  82,  81, 80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79, 80, 81, 82, 83,
    84,  85,  86,  87, 88, 89, 90, 91, 92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100};

// floor(a / b) for 0 <= a <= 255 * b, 0 < b < kFloatCount. The float division is exact
// there: a and b are exact floats, the quotient (under 256) is rounded by at most 2^-17,
// and a quotient that is not whole lies at least 1/b below the next whole number.
constexpr int kFloatCount = 1 << 16;
inline int FloorDivide(int a, int b) { return static_cast<int>(static_cast<float>(a) / static_cast<float>(b)); }

struct Bytes {
    std::int32_t operator()(std::uint8_t v) const { return v; }
};

// Sums over the windows of radius r of an image, clipped to it, one row after another from
// the top: column sums kept as the window slides down (the row that enters is added, the
// one that leaves subtracted, whole rows at a time), then prefix sums along the row. The
// rows inside the window are kept as bytes in a ring, so the image may be overwritten
// behind the window; widen turns a kept byte into the summed value.
template <class Sum, class Widen = Bytes>
class WindowRows {
public:
    WindowRows(Size s, int r)
        : w_(s.width), h_(s.height), r_(r), ringRows_(std::max(std::min(2 * r + 1, s.height), 1)),
          ring_(static_cast<std::size_t>(ringRows_) * s.width), column_(s.width, 0), prefix_(s.width + 1, 0),
          sums_(s.width), columns_(s.width) {
        for (int x = 0; x < w_; ++x) columns_[x] = std::min(x + r, w_ - 1) - std::max(x - r, 0) + 1;
    }

    // The window sums along the next row. fill(y, bytes) writes row y's bytes as it enters.
    template <class Fill>
    const Sum* Next(Fill&& fill) {
        if (y_ == 0)
            for (int v = 0; v < std::min(r_, h_); ++v) Enter(v, fill);
        if (y_ > r_) Leave(y_ - r_ - 1);
        if (y_ + r_ < h_) Enter(y_ + r_, fill);
        rowsIn_ = std::min(y_ + r_, h_ - 1) - std::max(y_ - r_, 0) + 1;
        ++y_;
        AlongRow();
        return sums_.data();
    }

    // Pixels in the windows along the row Next gave last: rows in them times columns[x].
    int RowsIn() const { return rowsIn_; }
    const std::int32_t* Columns() const { return columns_.data(); }
    int LargestCount() const { return rowsIn_ * std::min(w_, 2 * r_ + 1); }

private:
    std::uint8_t* Slot(int y) { return &ring_[static_cast<std::size_t>(y % ringRows_) * w_]; }

    // The loops work on local copies of the members: the stores could otherwise alias them.
    template <class Fill>
    void Enter(int y, Fill& fill) {
        std::uint8_t* row = Slot(y);
        fill(y, row);
        Sum* col = column_.data();
        const int w = w_;
        for (int x = 0; x < w; ++x) col[x] += Widen{}(row[x]);
    }

    void Leave(int y) {
        const std::uint8_t* row = Slot(y);
        Sum* col = column_.data();
        const int w = w_;
        for (int x = 0; x < w; ++x) col[x] -= Widen{}(row[x]);
    }

    void AlongRow() {
        Sum* p = prefix_.data();
        const Sum* col = column_.data();
        Sum* sums = sums_.data();
        const int w = w_, r = r_;
        for (int x = 0; x < w; ++x) p[x + 1] = p[x] + col[x];
        const int lead = std::min(r, w), tail = std::max(w - r, lead);  // clipped left of lead, right from tail
        for (int x = 0; x < lead; ++x) sums[x] = p[std::min(x + r + 1, w)];
        for (int x = lead; x < tail; ++x) sums[x] = p[x + r + 1] - p[x - r];
        for (int x = tail; x < w; ++x) sums[x] = p[w] - p[std::max(x - r, 0)];
    }

    int w_, h_, r_, ringRows_, y_ = 0, rowsIn_ = 0;
    std::vector<std::uint8_t> ring_;
    std::vector<Sum> column_, prefix_, sums_;
    std::vector<std::int32_t> columns_;
};

// Window means of an image at radius r, a row at a time from the top.
class MeanRows {
public:
    MeanRows(ConstPixels image, Size s, int r) : image_(image), w_(s.width), sums_(s, r), mean_(s.width) {}

    // The means along the next row; the image rows below it must still be as they were.
    const std::uint8_t* Next() {
        const std::int32_t* sums = sums_.Next([this](int y, std::uint8_t* row) {
            const std::uint8_t* in = image_ + static_cast<std::size_t>(y) * w_;
            std::copy(in, in + w_, row);
        });
        std::uint8_t* mean = mean_.data();
        const std::int32_t* columns = sums_.Columns();
        const int w = w_, rows = sums_.RowsIn();
        if (sums_.LargestCount() < kFloatCount)
            for (int x = 0; x < w; ++x) mean[x] = static_cast<std::uint8_t>(FloorDivide(sums[x], rows * columns[x]));
        else
            for (int x = 0; x < w; ++x) mean[x] = static_cast<std::uint8_t>(sums[x] / (rows * columns[x]));
        return mean;
    }

private:
    ConstPixels image_;
    int w_;
    WindowRows<std::int32_t> sums_;
    std::vector<std::uint8_t> mean_;
};

// A pixel's reliable flag in the low half and its reliable edge flag in the high half, so
// one running sum counts both.
constexpr std::uint8_t kReliableCode = 1, kReliableEdgeCode = 2;
struct ReliableAndEdge {
    std::int64_t operator()(std::uint8_t code) const {
        return static_cast<std::int64_t>(code & kReliableCode) | (static_cast<std::int64_t>(code >> 1) << 32);
    }
};

}  // namespace

void ThresholdByMeans(ConstPixels orientation, Pixels work, ConstPixels image, Size s) {
    const int w = s.width;
    MeanRows m7(image, s, 3), m15(image, s, 7);
    for (int y = 0; y < s.height; ++y) {
        const std::uint8_t *a = m7.Next(), *b = m15.Next();
        const std::size_t row = static_cast<std::size_t>(y) * w;
        const std::uint8_t *o = orientation + row, *v = image + row;
        std::uint8_t* out = work + row;
        for (int x = 0; x < w; ++x) {  // a store at every pixel, which the compiler vectorises
            const std::uint8_t t = v[x] >= (a[x] + b[x]) / 2 ? 255 : 0;
            out[x] = Reliable(o[x]) ? t : out[x];
        }
    }
}

void RidgeEdgeDensity(Pixels work, ConstPixels orientation, Size s, int r) {
    const int w = s.width, h = s.height;
    // Codes of the pixels that count, the frame's left at 0. An edge pixel's 3 x 3 window
    // (clipped) holds neither only black nor only white.
    std::vector<std::uint8_t> code(static_cast<std::size_t>(w) * h, 0);
    std::vector<std::uint16_t> column(w);
    for (int y = 1; y < h - 1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * w;
        const std::uint8_t *a = work + row - w, *b = work + row, *c = work + row + w, *o = orientation + row;
        for (int x = 0; x < w; ++x) column[x] = static_cast<std::uint16_t>(a[x] + b[x] + c[x]);
        std::uint8_t* out = code.data() + row;
        for (int x = 1; x < w - 1; ++x) {
            const int sum = column[x - 1] + column[x] + column[x + 1];
            const bool reliable = Reliable(o[x]), edge = sum >= 9 && sum <= 2286;
            out[x] = static_cast<std::uint8_t>((reliable ? kReliableCode : 0) | (reliable && edge ? kReliableEdgeCode : 0));
        }
    }
    WindowRows<std::int64_t, ReliableAndEdge> sums(s, r);
    for (int y = 0; y < h; ++y) {
        const std::int64_t* packed = sums.Next([&code, w](int v, std::uint8_t* row) {
            const std::uint8_t* in = code.data() + static_cast<std::size_t>(v) * w;
            std::copy(in, in + w, row);
        });
        const std::size_t row = static_cast<std::size_t>(y) * w;
        const std::uint8_t* o = orientation + row;
        std::uint8_t* out = work + row;
        const bool viaFloat = sums.LargestCount() < kFloatCount;
        for (int x = 0; x < w; ++x) {
            if (!Reliable(o[x])) continue;
            const int reliable = static_cast<int>(packed[x] & 0xffffffff), edges = static_cast<int>(packed[x] >> 32);
            int e = 0;
            if (reliable > 0) {
                e = viaFloat ? FloorDivide(edges * 255, reliable) : edges * 255 / reliable;
                e = kRidgeDensityWeight[o[x] % 60] * e / 100;
            }
            out[x] = static_cast<std::uint8_t>(e);
        }
    }
}

void AdaptiveBinarise(ConstPixels orientation, Pixels image, ConstPixels density, Size s) {
    const int w = s.width;
    // The means read the rows below the one being written: each keeps the rows it still needs.
    MeanRows m7(image, s, 3), m11(image, s, 5), m15(image, s, 7);
    for (int y = 0; y < s.height; ++y) {
        const std::uint8_t *a = m7.Next(), *b = m11.Next(), *c = m15.Next();
        const std::size_t row = static_cast<std::size_t>(y) * w;
        const std::uint8_t *o = orientation + row, *d = density + row;
        std::uint8_t* v = image + row;
        for (int x = 0; x < w; ++x) {
            const int near = a[x], middle = b[x], far = c[x];  // read unconditionally, so the loop vectorises
            const int mean = d[x] >= 130 ? near : d[x] >= 115 ? middle : far;
            const std::uint8_t t = v[x] < mean ? 0 : 255;
            v[x] = Reliable(o[x]) ? t : v[x];
        }
    }
}

}  // namespace vz::fp
