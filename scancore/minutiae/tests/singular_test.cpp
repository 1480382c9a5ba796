// Singular points, their directions and the pattern class on synthetic prints whose cores
// and deltas sit at known places. These tests settle the sign conventions: a loop winds
// positive on a ring walked clockwise on screen, and a core's direction points from the
// side the loop opens to towards its rounded top.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/extract_features.h"
#include "scancore/minutiae/extract/stages.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp {
namespace {

using testing::Base;
using testing::PrintLayout;

FeatureRecord Extract(const PrintLayout& layout) {
    const auto image = testing::RenderPrint(layout);
    FeatureRecord r;
    EXPECT_GE(ExtractFeatures(image.data(), layout.width, layout.height, r), -31);
    return r;
}

int Distance(int x0, int y0, double x1, double y1) { return static_cast<int>(std::hypot(x0 - x1, y0 - y1)); }

TEST(MinutiaeSingular, LoopCoreIsFoundWithItsDirection) {
    struct Case { double x, y, opening; };
    const Case cases[] = {{200, 170, 90}, {180, 200, 60}, {220, 190, 120}, {200, 210, 100}};
    for (const Case& c : cases) {
        PrintLayout layout;
        layout.base = Base::Loop;
        layout.cx = c.x;
        layout.cy = c.y;
        layout.opening = c.opening;
        const FeatureRecord r = Extract(layout);
        ASSERT_GE(r.singularCount, 1) << c.opening;
        ASSERT_EQ(r.singular[0].isCore, 1);
        EXPECT_LE(Distance(r.singular[0].x, r.singular[0].y, c.x, c.y), 8) << c.opening;
        // Opening downwards (90 degrees) gives direction 60: pointing up, at the apex.
        const int expected = WrapDirection(static_cast<int>(std::lround(c.opening / 1.5)));
        EXPECT_LE(DirectionDifference(r.singular[0].direction, expected), 15) << c.opening << " got " << int(r.singular[0].direction);
        EXPECT_NE(r.patternClass, kClassNoCore);
    }
}

TEST(MinutiaeSingular, WhorlShowsTwoCoresCloseTogether) {
    PrintLayout layout;
    layout.base = Base::Whorl;
    layout.cx = 200;
    layout.cy = 190;
    layout.opening = 90;  // axis vertical: the ridges turn round y = 180 and y = 200
    layout.whorlHalfLength = 10;
    const FeatureRecord r = Extract(layout);
    ASSERT_EQ(r.singularCount, 2);
    ASSERT_TRUE(r.singular[0].isCore && r.singular[1].isCore);
    // Each core sits at the top of the innermost turn, within a ridge period of its end.
    const int top = r.singular[0].y < r.singular[1].y ? 0 : 1;
    EXPECT_LE(Distance(r.singular[top].x, r.singular[top].y, 200, 180), 12);
    EXPECT_LE(Distance(r.singular[1 - top].x, r.singular[1 - top].y, 200, 200), 12);
    EXPECT_LE(DirectionDifference(r.singular[top].direction, 60), 15);       // pointing up
    EXPECT_LE(DirectionDifference(r.singular[1 - top].direction, 180), 15);  // pointing down
    EXPECT_EQ(r.patternClass, 1);  // two cores closer than 50 pixels
}

TEST(MinutiaeSingular, DeltaIsFoundWithoutDirection) {
    PrintLayout layout;
    layout.base = Base::Delta;
    layout.cx = 190;
    layout.cy = 210;
    const FeatureRecord r = Extract(layout);
    ASSERT_EQ(r.singularCount, 1);
    EXPECT_EQ(r.singular[0].isCore, 0);
    EXPECT_EQ(r.singular[0].direction, 255);
    EXPECT_LE(Distance(r.singular[0].x, r.singular[0].y, 190, 210), 8);
    EXPECT_EQ(r.patternClass, kClassNoCore);
}

TEST(MinutiaeSingular, BlockCandidatesCarryTheSignOfTheWinding) {
    for (Base base : {Base::Loop, Base::Delta}) {
        PrintLayout layout;
        layout.base = base;
        layout.cx = layout.cy = 200;
        auto image = testing::RenderPrint(layout);
        const Size s{400, 400};
        std::vector<std::uint8_t> work(image), blockAnisotropy(625), blockOrientation(625);
        BoxMean(work.data(), s, 4);
        LocalContrastStretch(work.data(), image.data(), s, 64);
        BlockOrientation(blockAnisotropy.data(), blockOrientation.data(), work.data(), s, 17);
        BlockMask(blockAnisotropy.data(), blockOrientation.data(), s, 207);
        SingularList candidates{};
        BlockSingularCandidates(candidates, blockOrientation.data(), s);
        ASSERT_GT(candidates.count, 0);
        for (int k = 0; k < candidates.count; ++k) {
            EXPECT_EQ(candidates.type[k], base == Base::Loop ? 1 : -1);
            EXPECT_LE(std::abs(candidates.x[k] * 16 + 8 - 200), 40);
            EXPECT_LE(std::abs(candidates.y[k] * 16 + 8 - 200), 40);
        }
    }
}

TEST(MinutiaeSingular, StraightRidgesHaveNoCoreAndAMeasuredPeriod) {
    PrintLayout layout;
    layout.period = 9.0;
    layout.spirals = {{100, 100, 1}, {300, 120, -1}, {120, 300, 1}, {280, 280, -1}};
    const FeatureRecord r = Extract(layout);
    EXPECT_EQ(r.patternClass, kClassNoCore);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.traceEnds[i], 0);
    EXPECT_NEAR(r.ridgePeriod, 54, 8);  // sixths of a pixel
    EXPECT_GT(r.ridgeDensity, 0);
}

TEST(MinutiaeSingular, TwoCoresFortyPixelsApartAreClassOneBeforeTracing) {
    FeatureRecord record{};
    SingularList points{};
    points.count = 2;
    points.x[0] = 200; points.y[0] = 180; points.type[0] = 1; points.direction[0] = 60;
    points.x[1] = 200; points.y[1] = 220; points.type[1] = 1; points.direction[1] = 180;
    const std::vector<std::uint8_t> orientation(400 * 400, 127);
    EXPECT_EQ(ClassifyPattern(record, points, orientation.data(), Size{400, 400}), 1);
    points.count = 0;
    EXPECT_EQ(ClassifyPattern(record, points, orientation.data(), Size{400, 400}), kClassNoCore);
}

}  // namespace
}  // namespace vz::fp
