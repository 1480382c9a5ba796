// The 12-direction ridge field: gradient moments over a window give each finger pixel a
// direction class and a coherence byte; a magnitude-weighted vote over a larger window
// then smooths the classes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ridgept/singular_point_extractor.h"
#include "scancore/imaging/window_sum.h"

namespace vz::ridgept {

namespace {

// tan of 7.5, 22.5, ... 82.5 degrees: the borders between the classes of one quadrant.
constexpr double kBorders[6] = {0.13165249758739586, 0.41421356237309503, 0.7673269879789604,
                                1.3032253728412058,  2.414213562373095,   7.59575411272515};

int DirectionClass(double vx, double vy) {
    const double ax = std::fabs(vx), ay = std::fabs(vy);
    int k = 0;
    while (k < 6 && ay > kBorders[k] * ax) ++k;  // k = 0..6 steps of 15 degrees from horizontal
    if (k == 0 || k == 6) return k;
    return (vx * vy >= 0) ? k : 12 - k;
}

}  // namespace

void SingularPointExtractor::DirectionField(int window) {
    std::fill(direction_.begin(), direction_.end(), kNoDirection);
    std::fill(magnitude_.begin(), magnitude_.end(), 0);
    const int w = width_, h = height_;
    const std::uint8_t* img = input_.data();
    vz::fp::SumOverWindows<3>(
        w, h, window, vz::fp::InnerImage(w, h),
        [&](int x, int y, std::int32_t* out) {
            const std::uint8_t* p = img + y * w + x;
            const int gx = (p[1 - w] + 2 * p[1] + p[1 + w]) - (p[-1 - w] + 2 * p[-1] + p[-1 + w]);
            const int gy = (p[w - 1] + 2 * p[w] + p[w + 1]) - (p[-w - 1] + 2 * p[-w] + p[-w + 1]);
            out[0] = (gx * gx - gy * gy) >> 4;
            out[1] = (gx * gy) >> 3;
            out[2] = (gx * gx + gy * gy) >> 4;
        },
        [&](int x, int y, const std::int32_t* s, int) {
            const int bx = x / 16, by = y / 16;
            if (bx >= cols_ || by >= rows_ || !blockForeground_[by * cols_ + bx]) return;
            const double c2 = s[0], s2 = s[1], total = s[2];
            const double len = std::hypot(c2, s2);
            if (total <= 0 || len <= 0) return;
            // Gradient at half the doubled angle; the ridge runs across it.
            const double cg = std::sqrt(std::max(0.0, (1 + c2 / len) / 2));
            const double sg = std::copysign(std::sqrt(std::max(0.0, (1 - c2 / len) / 2)), s2);
            direction_[y * w + x] = static_cast<std::uint8_t>(DirectionClass(-sg, cg));
            magnitude_[y * w + x] = static_cast<std::uint8_t>(std::min(255.0, 255.0 * len / total));
        });
}

void SingularPointExtractor::VoteDirections(int window) {
    const int w = width_, h = height_;
    std::vector<std::uint8_t> voted(direction_);
    vz::fp::SumOverWindows<kDirections>(
        w, h, window, vz::fp::WholeImage(w, h),
        [&](int x, int y, std::int32_t* out) {
            std::fill(out, out + kDirections, 0);
            const int d = direction_[y * w + x];
            if (d < kDirections) out[d] = magnitude_[y * w + x];
        },
        [&](int x, int y, const std::int32_t* s, int) {
            const int i = y * w + x;
            if (direction_[i] >= kDirections) return;
            voted[i] = static_cast<std::uint8_t>(std::max_element(s, s + kDirections) - s);
        });
    direction_.swap(voted);
}

}  // namespace vz::ridgept
