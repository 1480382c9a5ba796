// Black-and-white ridge image with thresholds that adapt to the local ridge density.
#include <algorithm>
#include <vector>

#include "scancore/minutiae/common/window_sum.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

// Percent weights by orientation (period 60): diagonal ridges show more edge pixels.
constexpr std::int16_t kRidgeDensityWeight[60] = {
    100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93, 92, 91, 90, 89, 88, 87, 86, 85,
    84,  83,  82,  81, 80, 79, 79, 79, 78, 78, 78, 78, 78, 79, 79, 79, 80, 81, 82, 83,
    84,  85,  86,  87, 88, 89, 90, 91, 92, 93, 95, 95, 96, 97, 98, 99, 99, 99, 100, 100};

// Window mean of image at every pixel, clipped to the image.
std::vector<std::uint8_t> WindowMeans(ConstPixels image, Size s, int r) {
    std::vector<std::uint8_t> mean(static_cast<std::size_t>(s.width) * s.height);
    const int w = s.width;
    std::uint8_t* const out = mean.data();
    SumOverWindows1(
        w, s.height, r, WholeImage(w, s.height), [image, w](int x, int y) { return image[y * w + x]; },
        [out, w](int x, int y, int sum, int n) { out[y * w + x] = static_cast<std::uint8_t>(MeanDivider::Divide(sum, n)); });
    return mean;
}

}  // namespace

void ThresholdByMeans(ConstPixels orientation, Pixels work, ConstPixels image, Size s) {
    const auto m7 = WindowMeans(image, s, 3), m15 = WindowMeans(image, s, 7);
    for (int i = 0; i < s.width * s.height; ++i)
        if (Reliable(orientation[i])) work[i] = image[i] >= (m7[i] + m15[i]) / 2 ? 255 : 0;
}

void RidgeEdgeDensity(Pixels work, ConstPixels orientation, Size s, int r) {
    const int w = s.width;
    std::vector<std::uint8_t> edge(static_cast<std::size_t>(w) * s.height, 0);
    SumOverWindows1(
        w, s.height, 1, WholeImage(w, s.height), [&](int x, int y) { return work[y * w + x]; },
        [&](int x, int y, int sum, int) { edge[y * w + x] = sum >= 9 && sum <= 2286; });
    SumOverWindows<2>(
        w, s.height, r, InnerImage(w, s.height),
        [&](int x, int y, std::int32_t* out) {
            const int i = y * w + x;
            out[0] = Reliable(orientation[i]);
            out[1] = out[0] && edge[i];
        },
        [&](int x, int y, const std::int32_t* sums, int) {
            const int i = y * w + x;
            if (!Reliable(orientation[i])) return;
            int e = 0;
            if (sums[0] > 0) {
                e = sums[1] * 255 / sums[0];
                const int o = orientation[i] & 127;
                if (o < 120) e = kRidgeDensityWeight[o % 60] * e / 100;
            }
            work[i] = static_cast<std::uint8_t>(e);
        });
}

void AdaptiveBinarise(ConstPixels orientation, Pixels image, ConstPixels density, Size s) {
    const auto m7 = WindowMeans(image, s, 3), m11 = WindowMeans(image, s, 5), m15 = WindowMeans(image, s, 7);
    for (int i = 0; i < s.width * s.height; ++i) {
        if (!Reliable(orientation[i])) continue;
        const int d = density[i];
        const int mean = d >= 130 ? m7[i] : d >= 115 ? m11[i] : m15[i];
        image[i] = image[i] < mean ? 0 : 255;
    }
}

}  // namespace vz::fp
