// Smoothing along the ridges: once under the grey orientation field, then on the
// binarised image under its own re-estimated orientation, graded by anisotropy.
#include <algorithm>
#include <memory>
#include <vector>

#include "scancore/minutiae/extract/four_direction.h"
#include "scancore/minutiae/extract/stages.h"
#include "scancore/minutiae/geometry/ridge_kernel.h"

namespace vz::fp {

namespace {

// Marks near[x] for the pixels of row y closer than 16 to a singular point.
void MarkNearSingular(int y, const SingularList& points, std::uint8_t* near, int width) {
    std::fill(near, near + width, 0);
    for (int k = 0; k < points.count; ++k) {
        const int dy = y - points.y[k];
        if (dy * dy >= 256) continue;
        int reach = 15;  // the largest dx with dx * dx + dy * dy < 256
        while (reach * reach + dy * dy >= 256) --reach;
        const int lo = std::max(points.x[k] - reach, 0), hi = std::min(points.x[k] + reach, width - 1);
        if (lo <= hi) std::fill(near + lo, near + hi + 1, 1);
    }
}

}  // namespace

void OrientedSmooth(ConstPixels orientation, Pixels grey, Size s) {
    const RidgeSmoother smoother(grey, s.width, s.height);
    std::vector<std::uint8_t> directions(s.width);
    for (int y = 0; y < s.height; ++y) {
        const std::uint8_t* o = orientation + y * s.width;
        for (int x = 0; x < s.width; ++x) directions[x] = o[x] & 127;
        smoother.SmoothRow(y, directions.data(), grey + y * s.width);
    }
}

void SmoothBinary(Pixels ridges, ConstPixels orientation, Size s, int r, int passes) {
    const int n = s.width * s.height;
    const auto own = std::make_unique_for_overwrite<std::uint8_t[]>(n);  // written whole before it is read
    std::vector<std::uint8_t> directions(s.width);
    RidgeSmoother smoother(ridges, s.width, s.height);
    for (int pass = 0; pass < passes; ++pass) {
        // Only reliable pixels are smoothed: the others get no estimate.
        for (int i = 0; i < n; ++i) own[i] = Reliable(orientation[i]) ? 0 : kUnreliable;
        EstimateOrientationImage(ridges, s.width, s.height, r, own.get(), nullptr);
        if (pass > 0) smoother.LoadRows(ridges, 0, s.height);
        for (int y = 0; y < s.height; ++y) {
            const std::uint8_t* o = orientation + y * s.width;
            const std::uint8_t* e = own.get() + y * s.width;
            for (int x = 0; x < s.width; ++x) directions[x] = (e[x] & 127) | (Reliable(o[x]) ? 0 : kLeaveAsIs);
            smoother.SmoothRow(y, directions.data(), ridges + y * s.width);
        }
    }
}

// The low 3 bits of density become the number of further smoothing passes a pixel gets:
// 0.4 * (anisotropy - 20), rounded, for reliable pixels away from singular points.
void ReorientAndGrade(ConstPixels ridges, Pixels density, Pixels orientation, const SingularList& points, Size s) {
    const int n = s.width * s.height;
    std::vector<std::uint8_t> anisotropy(n), near(s.width);
    EstimateOrientationImage(ridges, s.width, s.height, 12, orientation, anisotropy.data());
    for (int y = 0; y < s.height; ++y) {
        MarkNearSingular(y, points, near.data(), s.width);
        const int row = y * s.width;
        for (int x = 0; x < s.width; ++x) {
            // 4 * (k - 20) for k in 20..30, rounded to tens with halves up: (4k' + 5) / 10,
            // which is (4k' + 5) * 26 >> 8 for every k' = k - 20 in 0..10.
            const std::uint8_t k = static_cast<std::uint8_t>(std::clamp<std::uint8_t>(anisotropy[row + x], 20, 30) - 20);
            const std::uint8_t level = static_cast<std::uint8_t>((4 * k + 5) * 26 >> 8);
            const std::uint8_t graded = (orientation[row + x] & kUnreliable) | near[x] ? 0 : 7;
            density[row + x] = static_cast<std::uint8_t>((density[row + x] & ~7) | (level & graded));
        }
    }
}

void IterativeSmooth(Pixels densityAndPasses, ConstPixels orientation, Pixels ridges, Size s) {
    const int n = s.width * s.height;
    // The smoother's copy is the ridge image as each pass finds it: a pass changes only its active
    // rows, and a row with no count left never gets one back.
    std::vector<std::uint8_t> active(s.height, 1);
    const auto directions = std::make_unique_for_overwrite<std::uint8_t[]>(n);  // an active row's are written first
    RidgeSmoother smoother(ridges, s.width, s.height);
    for (;;) {
        bool any = false;
        for (int y = 0; y < s.height; ++y) {
            if (!active[y]) continue;
            std::uint8_t left = 0;
            for (int i = y * s.width; i < (y + 1) * s.width; ++i) {
                directions[i] = (orientation[i] & 127) | ((densityAndPasses[i] & 7) ? 0 : kLeaveAsIs);
                left |= densityAndPasses[i] & 7;
            }
            active[y] = left != 0;
            any |= left != 0;
        }
        if (!any) return;
        for (int y = 0; y < s.height; ++y)
            if (active[y]) smoother.SmoothRow(y, directions.get() + y * s.width, ridges + y * s.width);
        for (int y = 0; y < s.height; ++y) {
            if (!active[y]) continue;
            const int row = y * s.width;
            smoother.LoadRows(ridges, y, y + 1);
            for (int i = row; i < row + s.width; ++i) densityAndPasses[i] = static_cast<std::uint8_t>(densityAndPasses[i] - ((densityAndPasses[i] & 7) != 0));
        }
    }
}

}  // namespace vz::fp
