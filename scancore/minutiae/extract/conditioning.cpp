// Evens out the grey image: small box filters and a local contrast stretch.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scancore/minutiae/extract/corner_sums.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

using namespace corner;

// The window means of radius r over img, in place.
template <class Sum>
[[gnu::always_inline]] inline void BoxMeanIn(Pixels img, Size s, int r) {
    const int w = s.width;
    CornerSums<Sum> corners(s, r);
    const auto rows = [img, w](int v, std::uint8_t*) -> const std::uint8_t* { return img + static_cast<std::size_t>(v) * w; };
    for (int y = 0; y < s.height; ++y)
        MeansOfRow<Sum>(corners.Around(y, r, rows), r, w, img + static_cast<std::size_t>(y) * w);
}

[[gnu::always_inline]] inline void Box3Rows(Pixels img, Size s) {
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

[[gnu::always_inline]] inline void BoxMeanRows(Pixels img, Size s, int r) {
    if (r <= kSixteenBitReach)
        BoxMeanIn<std::uint16_t>(img, s, r);
    else
        BoxMeanIn<std::uint32_t>(img, s, r);
}

// localMean holds the local mean of grey; the mean absolute deviation around it sets the
// range that is stretched to 0..255.
[[gnu::always_inline]] inline void StretchRows(Pixels localMean, ConstPixels grey, Size s, int r) {
    const int w = s.width;
    CornerSums<std::uint32_t> corners(s, r);
    const auto deviations = [localMean, grey, w](int v, std::uint8_t* row) -> const std::uint8_t* {
        const std::uint8_t *m = localMean + static_cast<std::size_t>(v) * w, *i = grey + static_cast<std::size_t>(v) * w;
        for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(std::abs(int(m[x]) - int(i[x])));
        return row;
    };
    std::vector<std::uint8_t> mad(w);
    for (int y = 0; y < s.height; ++y) {
        MeansOfRow<std::uint32_t>(corners.Around(y, r, deviations), r, w, mad.data());
        std::uint8_t* m = localMean + static_cast<std::size_t>(y) * w;
        const std::uint8_t* v = grey + static_cast<std::size_t>(y) * w;
        const std::uint8_t* d = mad.data();
        // Branch-free and in bytes as far as it goes, so that the compiler vectorises it: lo
        // and hi stop at 0 and 255 (up < mean where mean + dev wraps); up to lo gives 0 and
        // from hi on 255; t * 255 / range is exact through float (t <= range < kFloatCount).
        for (int x = 0; x < w; ++x) {
            const std::uint8_t mean = m[x], dev = d[x], value = v[x], up = mean + dev;
            const std::uint8_t lo = mean > dev ? mean - dev : 0, hi = up < mean ? 255 : up;
            const std::uint8_t above = value > lo ? value : lo, within = above < hi ? above : hi;
            const std::uint8_t t = within - lo, range = hi - lo, flat = range == 0;
            const int stretched = FloorDivide(t * 255, range | flat);  // 0 where flat
            m[x] = static_cast<std::uint8_t>(stretched | (value & -flat));
        }
    }
}

}  // namespace

// The stages, each on the vector path the processor allows.
void Box3Filter(Pixels img, Size s) {
    OnChosenPath<Box3Rows>(img, s);
}

void BoxMean(Pixels img, Size s, int r) {
    OnChosenPath<BoxMeanRows>(img, s, r);
}

void LocalContrastStretch(Pixels localMean, ConstPixels grey, Size s, int r) {
    OnChosenPath<StretchRows>(localMean, grey, s, r);
}

}  // namespace vz::fp
