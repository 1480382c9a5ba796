#include "scancore/minutiae/geometry/ridge_kernel.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>
#include <algorithm>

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
    : image_(image), width_(width), height_(height), centre_{}, weights_{}, offsets_{} {
    const RidgeKernel* k = RidgeKernels();
    for (int d = 0; d < 120; ++d) {
        centre_[d] = k[d].centre;
        for (int i = 0; i < k[d].count; ++i) {
            weights_[d][i] = k[d].taps[i].weight;
            offsets_[d][i] = k[d].taps[i].dy * width + k[d].taps[i].dx;
        }
    }
}

int SmoothAlongRidge(const std::uint8_t* image, int width, int height, int orientation, int x, int y) {
    const int d = orientation & 127;
    if (d >= 120) {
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
    const RidgeKernel& k = RidgeKernels()[d];
    const std::uint8_t* p = image + y * width + x;
    if (x >= 5 && y >= 5 && x < width - 5 && y < height - 5) {
        int sum = *p * k.centre;
        for (int i = 0; i < k.count; ++i) {
            const int off = k.taps[i].dy * width + k.taps[i].dx;
            sum += k.taps[i].weight * (p[off] + p[-off]);
        }
        return sum / kKernelSum;
    }
    long sum = static_cast<long>(*p) * k.centre;
    long total = k.centre;
    for (int i = 0; i < k.count; ++i) {
        const int dx = k.taps[i].dx, dy = k.taps[i].dy, w = k.taps[i].weight;
        for (int sgn = -1; sgn <= 1; sgn += 2) {
            const int xx = x + sgn * dx, yy = y + sgn * dy;
            if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
            sum += static_cast<long>(w) * image[yy * width + xx];
            total += w;
        }
    }
    return static_cast<int>(sum / total);
}

}  // namespace vz::fp
