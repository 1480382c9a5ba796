// Row smoothing against the per-pixel kernel mean: every pixel of every row, on small,
// odd-sized and full-size images, with directions that change at every pixel, in runs
// of every length, flat (>= 120) and left alone.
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

}  // namespace
}  // namespace vz::fp
