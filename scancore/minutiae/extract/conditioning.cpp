// Evens out the grey image: small box filters and a local contrast stretch.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/minutiae/common/window_sum.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

void Box3Filter(Pixels img, Size s) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width) * s.height);
    const int w = s.width;
    std::uint8_t* const o = out.data();
    SumOverWindows1(
        w, s.height, 1, WholeImage(w, s.height), [img, w](int x, int y) { return img[y * w + x]; },
        [o, w](int x, int y, int sum, int) { o[y * w + x] = static_cast<std::uint8_t>((sum * 57) >> 9); });
    std::copy(out.begin(), out.end(), img);
}

void BoxMean(Pixels img, Size s, int r) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width) * s.height);
    const int w = s.width;
    std::uint8_t* const o = out.data();
    SumOverWindows1(
        w, s.height, r, WholeImage(w, s.height), [img, w](int x, int y) { return img[y * w + x]; },
        [o, w](int x, int y, int sum, int n) { o[y * w + x] = static_cast<std::uint8_t>(MeanDivider::Divide(sum, n)); });
    std::copy(out.begin(), out.end(), img);
}

// work holds the local mean of image; the mean absolute deviation around it sets the
// range that is stretched to 0..255.
void LocalContrastStretch(Pixels work, ConstPixels image, Size s, int r) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width) * s.height);
    SumOverWindows1(
        s.width, s.height, r, WholeImage(s.width, s.height),
        [&](int x, int y) { return std::abs(int(work[y * s.width + x]) - int(image[y * s.width + x])); },
        [&](int x, int y, int sum, int n) {
            const int i = y * s.width + x;
            const int mad = MeanDivider::Divide(sum, n);
            const int lo = std::max(work[i] - mad, 0), hi = std::min(work[i] + mad, 255);
            const int v = image[i];
            if (lo == hi) out[i] = static_cast<std::uint8_t>(v);
            else if (v <= lo) out[i] = 0;
            else if (v < hi) out[i] = static_cast<std::uint8_t>((v - lo) * 255 / (hi - lo));
            else out[i] = 255;
        });
    std::copy(out.begin(), out.end(), work);
}

}  // namespace vz::fp
