// Evens out the grey image: small box filters and a local contrast stretch.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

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

void MeansOfRow(const std::int32_t* sums, const WindowRows<std::int32_t>& window, int w, std::uint8_t* out) {
    const std::int32_t* columns = window.Columns();
    const int rows = window.RowsIn();
    if (window.LargestCount() < kFloatCount)
        for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(FloorDivide(sums[x], rows * columns[x]));
    else
        for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(sums[x] / (rows * columns[x]));
}

}  // namespace

void Box3Filter(Pixels img, Size s) {
    const int w = s.width, h = s.height;
    // Outside the image counts as black: the sum is not divided by the pixels inside.
    std::vector<std::uint8_t> above(w, 0), here(w), none(w, 0);
    std::vector<std::uint16_t> column(w + 2, 0);  // column[x + 1]: sum over the three rows at x
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img + static_cast<std::size_t>(y) * w;
        std::copy(row, row + w, here.begin());
        const std::uint8_t* below = y + 1 < h ? row + w : none.data();
        const std::uint8_t *a = above.data(), *b = here.data();
        std::uint16_t* col = column.data();
        for (int x = 0; x < w; ++x) col[x + 1] = static_cast<std::uint16_t>(a[x] + b[x] + below[x]);
        // (sum * 57) >> 9 as the high half of sum * 57 * 128, which the sum's 2295 keeps in 32 bits.
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<std::uint8_t>((std::uint32_t(std::uint16_t(col[x] + col[x + 1] + col[x + 2])) * 7296u) >> 16);
        above.swap(here);
    }
}

void BoxMean(Pixels img, Size s, int r) {
    const int w = s.width;
    WindowRows<std::int32_t> window(s, r);
    for (int y = 0; y < s.height; ++y) {
        const std::int32_t* sums = window.Next([img, w](int v, std::uint8_t* row) {
            const std::uint8_t* in = img + static_cast<std::size_t>(v) * w;
            std::copy(in, in + w, row);
        });
        MeansOfRow(sums, window, w, img + static_cast<std::size_t>(y) * w);
    }
}

// work holds the local mean of image; the mean absolute deviation around it sets the
// range that is stretched to 0..255.
void LocalContrastStretch(Pixels work, ConstPixels image, Size s, int r) {
    const int w = s.width;
    std::vector<std::uint8_t> mad(w);
    WindowRows<std::int32_t> window(s, r);
    for (int y = 0; y < s.height; ++y) {
        const std::int32_t* sums = window.Next([work, image, w](int v, std::uint8_t* row) {
            const std::uint8_t *m = work + static_cast<std::size_t>(v) * w, *i = image + static_cast<std::size_t>(v) * w;
            for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(std::abs(int(m[x]) - int(i[x])));
        });
        MeansOfRow(sums, window, w, mad.data());
        std::uint8_t* m = work + static_cast<std::size_t>(y) * w;
        const std::uint8_t* v = image + static_cast<std::size_t>(y) * w;
        const std::uint8_t* d = mad.data();
        // Branch-free, so that the compiler vectorises it: up to lo gives 0 and from hi on
        // 255; t * 255 / range is exact through float (t <= range < kFloatCount).
        for (int x = 0; x < w; ++x) {
            const int mean = m[x], dev = d[x], value = v[x];
            const int lo = std::max(mean - dev, 0), hi = std::min(mean + dev, 255), range = hi - lo;
            const int t = std::min(std::max(value, lo), hi) - lo;
            const int stretched = FloorDivide(t * 255, std::max(range, 1));  // 0 where range is 0
            m[x] = static_cast<std::uint8_t>(stretched | (value & -int(range == 0)));
        }
    }
}

}  // namespace vz::fp
