// Smoothing along the ridges: once under the grey orientation field, then on the
// binarised image under its own re-estimated orientation, graded by anisotropy.
#include <algorithm>
#include <vector>

#include "scancore/minutiae/extract/four_direction.h"
#include "scancore/minutiae/extract/stages.h"
#include "scancore/minutiae/geometry/ridge_kernel.h"

namespace vz::fp {

namespace {

bool NearSingular(int x, int y, const SingularList& points) {
    for (int k = 0; k < points.count; ++k) {
        const int dx = x - points.x[k], dy = y - points.y[k];
        if (dx * dx + dy * dy < 256) return true;
    }
    return false;
}

}  // namespace

void OrientedSmooth(ConstPixels orientation, Pixels image, Size s) {
    const std::vector<std::uint8_t> source(image, image + s.width * s.height);
    const RidgeSmoother smoother(source.data(), s.width, s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            image[y * s.width + x] = static_cast<std::uint8_t>(smoother.At(orientation[y * s.width + x], x, y));
}

void SmoothBinary(Pixels image, ConstPixels orientation, Size s, int r, int passes) {
    const int n = s.width * s.height;
    std::vector<std::uint8_t> own(n), source(n);
    const RidgeSmoother smoother(source.data(), s.width, s.height);
    for (int pass = 0; pass < passes; ++pass) {
        // Only reliable pixels are smoothed: the others get no estimate.
        for (int i = 0; i < n; ++i) own[i] = Reliable(orientation[i]) ? 0 : kUnreliable;
        EstimateOrientationImage(image, s.width, s.height, r, own.data(), nullptr);
        std::copy(image, image + n, source.begin());
        for (int i = 0; i < n; ++i) {
            if (!Reliable(orientation[i])) continue;
            image[i] = static_cast<std::uint8_t>(smoother.At(own[i], i % s.width, i / s.width));
        }
    }
}

// The low 3 bits of work become the number of further smoothing passes a pixel gets:
// 0.4 * (anisotropy - 20), rounded, for reliable pixels away from singular points.
void ReorientAndGrade(ConstPixels image, Pixels work, Pixels orientation, const SingularList& points, Size s) {
    const int n = s.width * s.height;
    std::vector<std::uint8_t> anisotropy(n);
    EstimateOrientationImage(image, s.width, s.height, 12, orientation, anisotropy.data());
    for (int i = 0; i < n; ++i) {
        work[i] &= static_cast<std::uint8_t>(~7);
        if ((orientation[i] & kUnreliable) || NearSingular(i % s.width, i / s.width, points)) continue;
        const int k = std::min<int>(anisotropy[i], 30);
        int m = 4 * std::max(k - 20, 0), l = 0;
        while (m >= 5) { m -= 10; ++l; }
        work[i] |= static_cast<std::uint8_t>(l);
    }
}

void IterativeSmooth(Pixels work, ConstPixels orientation, Pixels image, Size s) {
    const int n = s.width * s.height;
    std::vector<std::uint8_t> source(n);
    const RidgeSmoother smoother(source.data(), s.width, s.height);
    for (;;) {
        bool any = false;
        std::copy(image, image + n, source.begin());
        for (int i = 0; i < n; ++i) {
            if ((work[i] & 7) == 0) continue;
            any = true;
            image[i] = static_cast<std::uint8_t>(smoother.At(orientation[i], i % s.width, i / s.width));
            --work[i];
        }
        if (!any) return;
    }
}

}  // namespace vz::fp
