// Row smoothing against the per-pixel kernel mean: every pixel of every row, on small,
// odd-sized and full-size images, with directions that change at every pixel, in runs
// of every length, flat (>= 120) and left alone; and the kernel mean near the border
// against the taps that lie inside the image.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "scancore/minutiae/geometry/ridge_kernel.h"

namespace vz::fp {
namespace {

enum class Fill { Noise, White, Checker };
enum class Pattern { PerPixel, Runs, Sweep };

struct Case {
    int width, height;
    Fill fill;
    Pattern pattern;
};

std::vector<std::uint8_t> MakeImage(const Case& c, std::mt19937& rng) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            std::uint8_t& v = image[static_cast<std::size_t>(y) * c.width + x];
            switch (c.fill) {
            case Fill::Noise: v = static_cast<std::uint8_t>(rng() & 255); break;
            case Fill::White: v = 255; break;  // the largest sums the kernels can make
            case Fill::Checker: v = (x + y) % 2 ? 255 : 0; break;
            }
        }
    return image;
}

// Directions 0..127 and kLeaveAsIs, one row's worth.
std::vector<std::uint8_t> MakeDirections(const Case& c, int y, std::mt19937& rng) {
    std::vector<std::uint8_t> d(c.width);
    auto any = [&] {
        const unsigned r = rng() % 140;
        return static_cast<std::uint8_t>(r < 128 ? r : kLeaveAsIs);
    };
    switch (c.pattern) {
    case Pattern::PerPixel:
        for (auto& v : d) v = any();
        break;
    case Pattern::Runs:
        for (int x = 0; x < c.width;) {
            const std::uint8_t v = any();
            for (int n = 1 + static_cast<int>(rng() % 19); n > 0 && x < c.width; --n) d[x++] = v;
        }
        break;
    case Pattern::Sweep:  // every orientation over whole rows, as a kernel table check
        for (auto& v : d) v = static_cast<std::uint8_t>(y % 120);
        break;
    }
    return d;
}

TEST(MinutiaeRidgeRow, EveryPixelEqualsTheKernelMeanAtIt) {
    const Case cases[] = {
        {3, 3, Fill::Noise, Pattern::PerPixel},     {10, 12, Fill::Noise, Pattern::PerPixel},
        {11, 11, Fill::Noise, Pattern::PerPixel},   {18, 11, Fill::Noise, Pattern::Runs},
        {19, 13, Fill::Checker, Pattern::PerPixel}, {23, 17, Fill::Noise, Pattern::Runs},
        {37, 29, Fill::White, Pattern::PerPixel},   {64, 24, Fill::Checker, Pattern::Runs},
        {97, 120, Fill::Noise, Pattern::Sweep},     {120, 31, Fill::Noise, Pattern::Runs},
        {400, 16, Fill::Noise, Pattern::Runs},      {400, 120, Fill::White, Pattern::Sweep},
        {40, 9, Fill::Noise, Pattern::Runs},        {11, 40, Fill::Noise, Pattern::Sweep},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> image = MakeImage(c, rng);
        const RidgeSmoother smoother(image.data(), c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            const std::vector<std::uint8_t> d = MakeDirections(c, y, rng);
            std::vector<std::uint8_t> out(c.width, 1);
            smoother.SmoothRow(y, d.data(), out.data());
            for (int x = 0; x < c.width; ++x) {
                const int expected = d[x] == kLeaveAsIs ? image[static_cast<std::size_t>(y) * c.width + x]
                                                        : SmoothAlongRidge(image.data(), c.width, c.height, d[x], x, y);
                ASSERT_EQ(out[x], expected) << c.width << "x" << c.height << " at " << x << "," << y << " direction "
                                            << int(d[x]);
            }
        }
    }
}

// The smoother works on its own copy: rows loaded anew are what later rows are smoothed
// from, and the caller's image may be overwritten meanwhile.
TEST(MinutiaeRidgeRow, LoadedRowsReplaceTheCopy) {
    const int w = 41, h = 23;
    std::mt19937 rng(5);
    std::vector<std::uint8_t> first(w * h), second(w * h);
    for (auto& v : first) v = static_cast<std::uint8_t>(rng() & 255);
    for (auto& v : second) v = static_cast<std::uint8_t>(rng() & 255);
    std::vector<std::uint8_t> image = first;
    RidgeSmoother smoother(image.data(), w, h);
    std::fill(image.begin(), image.end(), 0);  // the copy stays as it was
    const int y0 = 7, y1 = 16;
    std::copy(second.begin() + y0 * w, second.begin() + y1 * w, image.begin() + y0 * w);
    smoother.LoadRows(image.data(), y0, y1);
    std::vector<std::uint8_t> mixed = first;
    std::copy(second.begin() + y0 * w, second.begin() + y1 * w, mixed.begin() + y0 * w);
    std::vector<std::uint8_t> d(w), out(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) d[x] = static_cast<std::uint8_t>((x / 3 * 17 + y) % 121);
        smoother.SmoothRow(y, d.data(), out.data());
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(out[x], SmoothAlongRidge(mixed.data(), w, h, d[x], x, y)) << x << "," << y;
    }
}

// The mean as the kernels define it: the taps inside the image, weighed by their weights;
// 3 x 3 where there is no orientation.
int ClippedMean(const std::vector<std::uint8_t>& image, int width, int height, int d, int x, int y) {
    auto inside = [&](int xx, int yy) { return xx >= 0 && yy >= 0 && xx < width && yy < height; };
    auto at = [&](int xx, int yy) { return int{image[static_cast<std::size_t>(yy) * width + xx]}; };
    long sum = 0, total = 0;
    if (d >= 120) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inside(x + dx, y + dy)) sum += at(x + dx, y + dy), ++total;
        return static_cast<int>(sum / total);
    }
    const RidgeKernel& k = RidgeKernels()[d];
    sum = long{k.centre} * at(x, y);
    total = k.centre;
    for (int i = 0; i < k.count; ++i)
        for (int sign : {-1, 1}) {
            const int xx = x + sign * k.taps[i].dx, yy = y + sign * k.taps[i].dy;
            if (inside(xx, yy)) sum += long{k.taps[i].weight} * at(xx, yy), total += k.taps[i].weight;
        }
    return static_cast<int>(sum / total);
}

TEST(MinutiaeRidgeRow, KernelMeanNearTheBorderCountsOnlyTheTapsInside) {
    // Images no larger than the kernels' reach, where most pixels lose some taps.
    const int sizes[][2] = {{1, 1}, {2, 7}, {7, 3}, {9, 9}, {11, 12}, {13, 25}};
    std::mt19937 rng(11);
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        std::vector<std::uint8_t> image(static_cast<std::size_t>(w) * h);
        for (auto& v : image) v = static_cast<std::uint8_t>(rng() & 255);
        for (int d = 0; d < 128; ++d)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(SmoothAlongRidge(image.data(), w, h, d, x, y), ClippedMean(image, w, h, d, x, y))
                        << w << "x" << h << " at " << x << "," << y << " direction " << d;
    }
}

}  // namespace
}  // namespace vz::fp
