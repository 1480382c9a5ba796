// The window-mean stages of conditioning and binarisation against plain per-pixel forms
// that sum every clipped window directly, on random and saturated images of small, odd and
// degenerate sizes, with windows both smaller and larger than the image, on both vector paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "scancore/imaging/vector_path.h"
#include "scancore/minutiae/extract/corner_sums.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {
namespace {

using Image = std::vector<std::uint8_t>;

struct Window {
    int sum, count;
};

// The window of radius r around (x, y), clipped to the rows and columns lo..hi_x / lo..hi_y.
template <class Value>
Window SumAround(int x, int y, int r, int x0, int y0, int x1, int y1, Value value) {
    Window win{0, 0};
    for (int v = std::max(y - r, y0); v <= std::min(y + r, y1); ++v)
        for (int u = std::max(x - r, x0); u <= std::min(x + r, x1); ++u) {
            win.sum += value(u, v);
            ++win.count;
        }
    return win;
}

int MeanAround(const Image& img, Size s, int x, int y, int r) {
    const Window win = SumAround(x, y, r, 0, 0, s.width - 1, s.height - 1,
                                 [&](int u, int v) { return int(img[v * s.width + u]); });
    return win.sum / win.count;
}

Image PlainBox3(const Image& img, Size s) {
    Image out(img.size());
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            out[y * s.width + x] = static_cast<std::uint8_t>(
                (SumAround(x, y, 1, 0, 0, s.width - 1, s.height - 1, [&](int u, int v) { return int(img[v * s.width + u]); }).sum * 57) >> 9);
    return out;
}

Image PlainBoxMean(const Image& img, Size s, int r) {
    Image out(img.size());
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) out[y * s.width + x] = static_cast<std::uint8_t>(MeanAround(img, s, x, y, r));
    return out;
}

std::uint8_t StretchAt(const Image& work, const Image& image, Size s, int r, int x, int y) {
    const int i = y * s.width + x;
    const Window win = SumAround(x, y, r, 0, 0, s.width - 1, s.height - 1, [&](int u, int v) {
        return std::abs(int(work[v * s.width + u]) - int(image[v * s.width + u]));
    });
    const int mad = win.sum / win.count;
    const int lo = std::max(work[i] - mad, 0), hi = std::min(work[i] + mad, 255), v = image[i];
    return static_cast<std::uint8_t>(lo == hi ? v : v <= lo ? 0 : v >= hi ? 255 : (v - lo) * 255 / (hi - lo));
}

Image PlainContrastStretch(const Image& work, const Image& image, Size s, int r) {
    Image out(work.size());
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) out[y * s.width + x] = StretchAt(work, image, s, r, x, y);
    return out;
}

Image PlainThreshold(const Image& orientation, Image work, const Image& image, Size s) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int i = y * s.width + x;
            if (Reliable(orientation[i]))
                work[i] = image[i] >= (MeanAround(image, s, x, y, 3) + MeanAround(image, s, x, y, 7)) / 2 ? 255 : 0;
        }
    return work;
}

// Diagonal orientations count fewer edges per ridge; their density is lifted by this percentage.
int DensityWeight(int o) {
    const int a = o % 60, d = std::min(a, 60 - a);  // 0..30 steps from horizontal or vertical
    static const int kByDistance[31] = {100, 100, 100, 99, 99, 99, 98, 97, 96, 95, 95, 93, 92, 91, 90, 89,
                                        88,  87,  86,  85, 84, 83, 82, 81, 80, 79, 79, 79, 78, 78, 78};
    return kByDistance[d];
}

// Pixels whose 3 x 3 window (clipped) is neither all black nor all white.
Image EdgeFlags(const Image& work, Size s) {
    const int w = s.width, h = s.height;
    Image edge(work.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sum = SumAround(x, y, 1, 0, 0, w - 1, h - 1, [&](int u, int v) { return int(work[v * w + u]); }).sum;
            edge[y * w + x] = sum >= 9 && sum <= 2286;
        }
    return edge;
}

// The density at a reliable pixel: the share of edge pixels among the reliable ones in its
// window, the frame left out.
std::uint8_t DensityAt(const Image& edge, const Image& orientation, Size s, int r, int x, int y) {
    const int w = s.width, h = s.height;
    const Window reliable = SumAround(x, y, r, 1, 1, w - 2, h - 2, [&](int u, int v) { return int(Reliable(orientation[v * w + u])); });
    const Window edges = SumAround(x, y, r, 1, 1, w - 2, h - 2, [&](int u, int v) {
        return int(Reliable(orientation[v * w + u]) && edge[v * w + u]);
    });
    return static_cast<std::uint8_t>(reliable.sum > 0 ? DensityWeight(orientation[y * w + x]) * (edges.sum * 255 / reliable.sum) / 100 : 0);
}

Image PlainEdgeDensity(Image work, const Image& orientation, Size s, int r) {
    const Image edge = EdgeFlags(work, s);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (Reliable(orientation[y * s.width + x])) work[y * s.width + x] = DensityAt(edge, orientation, s, r, x, y);
    return work;
}

Image PlainAdaptive(const Image& orientation, const Image& image, const Image& density, Size s) {
    Image out = image;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int i = y * s.width + x;
            if (!Reliable(orientation[i])) continue;
            const int r = density[i] >= 130 ? 3 : density[i] >= 115 ? 5 : 7;
            out[i] = image[i] < MeanAround(image, s, x, y, r) ? 0 : 255;
        }
    return out;
}

// Deterministic bytes; `kind` 0 is noise over the whole range, 1 all white, 2 noise near
// the density thresholds, 3 noise of 0, 1 and 2, whose window means are often whole.
Image Bytes(Size s, unsigned seed, int kind) {
    Image img(static_cast<std::size_t>(s.width) * s.height);
    unsigned state = seed * 2654435761u + 12345u;
    for (auto& p : img) {
        state = state * 1664525u + 1013904223u;
        const unsigned v = state >> 24;
        p = static_cast<std::uint8_t>(kind == 1 ? 255 : kind == 2 ? (v < 128 ? 110 + v % 30 : 112 + v % 24) : kind == 3 ? v % 3 : v);
    }
    return img;
}

// Orientation codes: reliable ones, unreliable-flagged ones and the undirected codes 120..127.
Image Orientations(Size s, unsigned seed) {
    Image o = Bytes(s, seed, 0);
    for (auto& v : o) v = static_cast<std::uint8_t>(v % 4 == 0 ? 120 + v % 8 : v % 4 == 1 ? (v % 120) | kUnreliable : v % 120);
    return o;
}

// Two-tone work image as the threshold stage leaves it, with a few grey unreliable pixels.
Image TwoTone(Size s, unsigned seed) {
    Image t = Bytes(s, seed, 0);
    for (auto& v : t) v = static_cast<std::uint8_t>(v < 100 ? 0 : v < 240 ? 255 : v);
    return t;
}

// Every sum a window of up to 255 pixels can have, for every such count, as the window
// sums of a row of corner sums.
TEST(MinutiaeWindowStages, ShortQuotientsAreExactForEverySumAWindowCanHave) {
    for (int b = 1; b <= 255; ++b) {
        const int n = 255 * b + 1;  // sums 0 .. 255 * b, as left(x + 1) - left(x) with r = 0
        std::vector<std::uint16_t> top(n + 1, 0), bottom(n + 1);
        for (int x = 0; x <= n; ++x)  // left(x + 1) - left(x) = x; unsigned, as x * (x - 1) passes INT_MAX
            bottom[x] = static_cast<std::uint16_t>(std::uint32_t(x) * std::uint32_t(x - 1) / 2);
        std::vector<std::uint8_t> out(n, 0);
        corner::ShortQuotients(top.data(), bottom.data(), 0, 0, n, static_cast<std::uint16_t>(b), out.data());
        for (int a = 0; a < n; ++a)
            if (out[a] != a / b) FAIL() << a << " / " << b << " gave " << int(out[a]);
    }
}

// The stages run on both vector paths (AVX2 where the processor has it).
const VectorPath kPaths[] = {VectorPath::Baseline, VectorPath::Avx2};

const Size kSizes[] = {{1, 1}, {2, 1}, {1, 7}, {2, 2}, {3, 3}, {5, 2}, {4, 9}, {17, 13}, {31, 8}, {40, 40}, {67, 45}, {130, 20}};

TEST(MinutiaeWindowStages, ConditioningFiltersMatchTheirPlainForms) {
    for (const VectorPath path : kPaths) {
        const ScopedVectorPath scoped(path);
        SCOPED_TRACE(path == VectorPath::Avx2 ? "AVX2 path" : "baseline path");
        for (const Size s : kSizes)
            for (int kind : {0, 1, 3}) {
                const Image image = Bytes(s, s.width * 31 + s.height, kind);
                Image box3 = image;
                Box3Filter(box3.data(), s);
                ASSERT_EQ(box3, PlainBox3(image, s)) << s.width << "x" << s.height << " kind " << kind;
                for (int r : {0, 1, 4, 16, 70}) {
                    Image mean = image;
                    BoxMean(mean.data(), s, r);
                    ASSERT_EQ(mean, PlainBoxMean(image, s, r)) << s.width << "x" << s.height << " r " << r << " kind " << kind;
                    const Image other = Bytes(s, s.width + 7 * s.height + r, 0);
                    Image stretched = other;
                    LocalContrastStretch(stretched.data(), image.data(), s, r);
                    ASSERT_EQ(stretched, PlainContrastStretch(other, image, s, r)) << s.width << "x" << s.height << " r " << r << " kind " << kind;
                }
            }
    }
}

TEST(MinutiaeWindowStages, BinarisationStagesMatchTheirPlainForms) {
    for (const VectorPath path : kPaths) {
        const ScopedVectorPath scoped(path);
        SCOPED_TRACE(path == VectorPath::Avx2 ? "AVX2 path" : "baseline path");
        for (const Size s : kSizes)
            for (int kind : {0, 1, 2, 3}) {
                const unsigned seed = s.width * 131 + s.height * 7 + kind;
                const Image image = Bytes(s, seed, kind == 2 ? 0 : kind), orientation = Orientations(s, seed + 1);
                const Image work = Bytes(s, seed + 2, 0), density = Bytes(s, seed + 3, 2);
                const char* what = "threshold";
                Image out = work, darkFromThreshold = Bytes(s, seed + 5, 0);  // stale bytes: the stages write every pixel
                ThresholdByMeans(orientation.data(), out.data(), darkFromThreshold.data(), image.data(), s);
                ASSERT_EQ(out, PlainThreshold(orientation, work, image, s)) << what << " " << s.width << "x" << s.height << " kind " << kind;
                Image darkMarked = Bytes(s, seed + 6, 0);
                MarkDarkPixels(darkMarked.data(), image.data(), s);
                for (const Image* dark : {&darkFromThreshold, &darkMarked}) {
                    what = dark == &darkMarked ? "adaptive, marked" : "adaptive, from threshold";
                    out = image;
                    AdaptiveBinarise(orientation.data(), out.data(), density.data(), dark->data(), s);
                    ASSERT_EQ(out, PlainAdaptive(orientation, image, density, s)) << what << " " << s.width << "x" << s.height << " kind " << kind;
                }
                what = "edge density";
                const Image twoTone = kind == 1 ? Image(image.size(), 255) : TwoTone(s, seed + 4);
                for (int r : {1, 16, 70}) {
                    out = twoTone;
                    RidgeEdgeDensity(out.data(), orientation.data(), s, r);
                    ASSERT_EQ(out, PlainEdgeDensity(twoTone, orientation, s, r)) << what << " " << s.width << "x" << s.height << " r " << r << " kind " << kind;
                }
            }
    }
}

// Windows of more than 2^16 pixels take the stages' wide-sum paths; the plain forms are
// checked at the corners, next to the frame and at scattered pixels.
TEST(MinutiaeWindowStages, WindowsOfMoreThan65536PixelsMatchThePlainFormsAtSampledPixels) {
    for (const VectorPath path : kPaths) {
        const ScopedVectorPath scoped(path);
        SCOPED_TRACE(path == VectorPath::Avx2 ? "AVX2 path" : "baseline path");
        const Size s{300, 280};
        const int r = 140;
        const Image image = Bytes(s, 5, 0), orientation = Orientations(s, 6), twoTone = TwoTone(s, 7), other = Bytes(s, 8, 0);
        Image mean = image, density = twoTone, stretched = other;
        BoxMean(mean.data(), s, r);
        RidgeEdgeDensity(density.data(), orientation.data(), s, r);
        LocalContrastStretch(stretched.data(), image.data(), s, r);
        const Image edge = EdgeFlags(twoTone, s);
        std::vector<std::pair<int, int>> points = {{0, 0}, {299, 0}, {0, 279}, {299, 279}, {1, 1}, {298, 278}, {150, 140}, {140, 0}};
        for (int k = 0; k < 40; ++k) points.push_back({(k * 97 + 13) % 300, (k * 61 + 7) % 280});
        for (const auto& [x, y] : points) {
            const int i = y * s.width + x;
            EXPECT_EQ(mean[i], MeanAround(image, s, x, y, r)) << "mean at " << x << "," << y;
            EXPECT_EQ(density[i], Reliable(orientation[i]) ? DensityAt(edge, orientation, s, r, x, y) : twoTone[i]) << "density at " << x << "," << y;
            EXPECT_EQ(stretched[i], StretchAt(other, image, s, r, x, y)) << "stretch at " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace vz::fp
