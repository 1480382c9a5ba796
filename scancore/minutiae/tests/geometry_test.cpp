// Direction arithmetic, tables, ridge kernels, hulls, window sums and the winding test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/imaging/window_sum.h"
#include "scancore/imaging/winding.h"
#include "scancore/minutiae/geometry/hull.h"
#include "scancore/minutiae/geometry/ridge_kernel.h"

namespace vz::fp {
namespace {

TEST(MinutiaeDirection, DirectionBetweenFollowsTheScreenConvention) {
    struct Case { int x2, y2, expected; };
    const Case cases[] = {{10, 0, 120}, {-10, 0, 0}, {0, -10, 60}, {0, 10, 180}, {10, -10, 90},
                          {100, 0, 120}, {-10, 10, 210}, {-10, -10, 30}, {10, 10, 150}, {0, 0, 180},
                          {300, -300, 90}, {49, 0, 120}};
    for (const Case& c : cases) EXPECT_EQ(DirectionBetween(0, 0, c.x2, c.y2), c.expected) << c.x2 << "," << c.y2;
    // Every result is in range, whatever the vector.
    for (int dy = -120; dy <= 120; dy += 7)
        for (int dx = -120; dx <= 120; dx += 7) {
            const int d = DirectionBetween(5, 5, 5 + dx, 5 + dy);
            ASSERT_GE(d, 0);
            ASSERT_LT(d, 240);
        }
}

TEST(MinutiaeDirection, IntSqrtRoundsToNearest) {
    EXPECT_EQ(IntSqrt(0), 0);
    EXPECT_EQ(IntSqrt(-5), 0);
    EXPECT_EQ(IntSqrt(262144), 512);
    EXPECT_EQ(IntSqrt(99), 10);
    EXPECT_EQ(IntSqrt(90), 9);
    for (int v = 1; v <= 0x3FFFF; v += 37) ASSERT_EQ(IntSqrt(v), static_cast<int>(std::lround(std::sqrt(double(v))))) << v;
}

TEST(MinutiaeDirection, CircularDifferencesFold) {
    EXPECT_EQ(DirectionDifference(10, 230), 20);
    EXPECT_EQ(DirectionDifference(0, 120), 120);
    EXPECT_EQ(DirectionDifference(239, 0), 1);
    EXPECT_EQ(OrientationDifference(0, 119), 1);
    EXPECT_EQ(OrientationDifference(0, 60), 60);
    EXPECT_EQ(OrientationDifference(30, 100), 50);
}

TEST(MinutiaeDirection, TrigTablesKeepTheirSinglePrecisionValues) {
    const DirectionTables& t = Tables();
    EXPECT_EQ(t.cos[120], -16383);
    EXPECT_EQ(t.sin[20], 8191);
    // Each entry is the exact truncation or one closer to zero.
    for (int k = 0; k < 240; ++k) {
        const double c = std::trunc(16384.0 * std::cos(k * 1.5 * M_PI / 180.0));
        const double s = std::trunc(16384.0 * std::sin(k * 1.5 * M_PI / 180.0));
        ASSERT_LE(std::fabs(c) - std::abs(t.cos[k]), 1.0) << k;
        ASSERT_LE(std::abs(t.cos[k]), std::fabs(c)) << k;
        ASSERT_LE(std::fabs(s) - std::abs(t.sin[k]), 1.0) << k;
        ASSERT_LE(std::abs(t.sin[k]), std::fabs(s)) << k;
    }
    EXPECT_EQ(t.atan[0], 60);
    EXPECT_EQ(t.atan[10 * 50 + 10], 30);
}

TEST(MinutiaeRidgeKernel, EveryKernelIsSymmetricAndSumsToTheSameWeight) {
    const RidgeKernel* k = RidgeKernels();
    for (int d = 0; d < 120; ++d) {
        long sum = k[d].centre;
        for (int i = 0; i < k[d].count; ++i) sum += 2L * k[d].taps[i].weight;
        ASSERT_EQ(sum, kKernelSum) << d;
        ASSERT_LE(k[d].count, kMaxTaps) << d;
    }
    // The horizontal and vertical kernels are plain 11-pixel means.
    EXPECT_EQ(k[0].count, 5);
    EXPECT_EQ(k[60].count, 5);
    EXPECT_EQ(k[0].centre, 10201);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(k[0].taps[i].dy, 0);
        EXPECT_EQ(k[60].taps[i].dx, 0);
        EXPECT_EQ(k[0].taps[i].weight, 10201);
    }
}

TEST(MinutiaeRidgeKernel, SmoothingKeepsAConstantImageEverywhereAndFollowsTheRidge) {
    const int w = 40, h = 30;
    std::vector<std::uint8_t> flat(w * h, 77);
    for (int o : {0, 17, 30, 60, 95, 127})
        for (int y : {0, 1, 4, 15, h - 1})
            for (int x : {0, 3, 20, w - 1}) ASSERT_EQ(SmoothAlongRidge(flat.data(), w, h, o, x, y), 77) << o;
    // A horizontal dark line: smoothing along it keeps it dark, across it blurs it.
    std::vector<std::uint8_t> line(w * h, 200);
    for (int x = 0; x < w; ++x) line[15 * w + x] = 20;
    EXPECT_EQ(SmoothAlongRidge(line.data(), w, h, 0, 20, 15), 20);
    EXPECT_GT(SmoothAlongRidge(line.data(), w, h, 60, 20, 15), 150);
}

TEST(MinutiaeHull, CollinearAndRepeatedPointsEndTheWalk) {
    Hull hull;
    const int cx[] = {0, 10, 20}, cy[] = {0, 10, 20};
    ASSERT_TRUE(ConvexHull(cx, cy, 3, hull));
    EXPECT_EQ(PointInHull(5, 5, hull, 0), 1);
    EXPECT_EQ(PointInHull(5, 5, hull, 4), 1);
    EXPECT_EQ(PointInHull(5, 5, hull, -1), 0);
    EXPECT_EQ(PointInHull(5, 6, hull, 0), 0);
    const int rx[] = {5, 5, 5, 5}, ry[] = {5, 5, 5, 5};
    EXPECT_FALSE(ConvexHull(rx, ry, 4, hull));
    EXPECT_FALSE(ConvexHull(rx, ry, 2, hull));
}

TEST(MinutiaeHull, SquareWithInnerAndEdgePoints) {
    const int xs[] = {0, 100, 50, 100, 0, 50, 40}, ys[] = {0, 0, 0, 100, 100, 50, 60};
    Hull hull;
    ASSERT_TRUE(ConvexHull(xs, ys, 7, hull));
    EXPECT_EQ(hull.count, 5);  // four corners and the edge point (50, 0)
    struct Case { int x, y, margin, inside; };
    const Case cases[] = {{50, 50, 0, 1}, {99, 99, 0, 1}, {50, 0, 0, 1}, {50, 0, -1, 0}, {110, 50, 0, 0},
                          {110, 50, 16, 1}, {130, 50, 16, 0}, {50, 5, -10, 0}, {50, 50, -10, 1}, {-1, 50, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(PointInHull(c.x, c.y, hull, c.margin), c.inside) << c.x << "," << c.y << " m" << c.margin;
    // The count over a record's minutiae agrees with the single-point test at every margin.
    FeatureRecord record{};
    for (const Case& c : cases) {
        record.minutiae[record.minutiaCount].x = static_cast<std::int16_t>(c.x);
        record.minutiae[record.minutiaCount].y = static_cast<std::int16_t>(c.y);
        ++record.minutiaCount;
    }
    for (int margin : {0, 16, 4, -1, -10}) {
        int expected = 0;
        for (const Case& c : cases) expected += PointInHull(c.x, c.y, hull, margin);
        EXPECT_EQ(MinutiaeInHull(record, hull, margin), expected) << "margin " << margin;
    }
    EXPECT_EQ(MinutiaeInHull(record, Hull{}, 16), 0);
}

TEST(MinutiaeWindowSum, MatchesBruteForceForEveryRadiusAndRegion) {
    std::mt19937 rng(7);
    const int w = 23, h = 17;
    std::vector<int> v(w * h);
    for (int& x : v) x = static_cast<int>(rng() % 256);
    const Region regions[] = {WholeImage(w, h), InnerImage(w, h), {5, 3, 9, 12}};
    for (const Region& g : regions) {
        for (int r : {0, 1, 4, 12, 40}) {
            SumOverWindows<1>(
                w, h, r, g, [&](int x, int y, std::int32_t* out) { out[0] = v[y * w + x]; },
                [&](int x, int y, const std::int32_t* sums, int n) {
                    const int sum = sums[0];
                    int bs = 0, bn = 0;
                    for (int yy = std::max(y - r, g.top); yy <= std::min(y + r, g.bottom); ++yy)
                        for (int xx = std::max(x - r, g.left); xx <= std::min(x + r, g.right); ++xx) { bs += v[yy * w + xx]; ++bn; }
                    ASSERT_EQ(sum, bs) << x << "," << y << " r" << r;
                    ASSERT_EQ(n, bn) << x << "," << y << " r" << r;
                });
        }
    }
}

TEST(MinutiaeWinding, RingRunsClockwiseOnScreenAndALoopWindsPositive) {
    const auto ring = ChebyshevRing(1);
    ASSERT_EQ(ring.size(), 8u);
    EXPECT_EQ(ring[0].dx, 1);
    EXPECT_EQ(ring[0].dy, 0);
    EXPECT_EQ(ring[2].dx, 0);  // straight below: clockwise with y pointing down
    EXPECT_EQ(ring[2].dy, 1);
    EXPECT_EQ(ChebyshevRing(5).size(), 40u);
    // Orientation fields of known index, sampled on a ring: theta = k * phi / 2.
    auto field = [](int k, int radius) {
        std::vector<int> values;
        for (const Offset& o : ChebyshevRing(radius)) {
            const double phi = std::atan2(double(o.dy), double(o.dx));
            double theta = k * phi / 2 * 180.0 / M_PI / 1.5;
            values.push_back(WrapOrientation(static_cast<int>(std::lround(theta))));
        }
        return values;
    };
    const WindingRule rule{120, -1, false, HalfStep::FlipSign};
    EXPECT_EQ(*WindingSum(field(1, 4).data(), 32, rule), 120);   // loop
    EXPECT_EQ(*WindingSum(field(-1, 4).data(), 32, rule), -120); // delta
    EXPECT_EQ(*WindingSum(field(2, 4).data(), 32, rule), 240);   // whorl
    EXPECT_EQ(*WindingSum(field(0, 4).data(), 32, rule), 0);
    // A gap breaks the walk unless gaps are bridged.
    auto gapped = field(1, 4);
    gapped[5] = -1;
    const WindingRule bridged{120, -1, true, HalfStep::FlipSign};
    EXPECT_EQ(*WindingSum(gapped.data(), 32, bridged), 120);
    const int half[] = {0, 60};
    EXPECT_FALSE(WindingSum(half, 2, WindingRule{120, -1, false, HalfStep::Undefined}).has_value());
}

}  // namespace
}  // namespace vz::fp
