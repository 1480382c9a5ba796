// The extraction stages on small images of known content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/stages.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp {
namespace {

using Image = std::vector<std::uint8_t>;

struct Fields {
    Image work, orientation, consistency, blockAnisotropy, blockOrientation;
    SingularList candidates{}, points{};
};

// The conditioning and orientation stages, run the way the pipeline runs them.
Fields OrientationStages(Image image, Size s) {
    Fields f;
    const std::size_t n = image.size();
    f.orientation.assign(n, 0);
    f.consistency.assign(n, 0);
    f.blockAnisotropy.assign(std::max(s.cols() * s.rows(), 1), 0);
    f.blockOrientation.assign(std::max(s.cols() * s.rows(), 1), 0);
    Box3Filter(image.data(), s);
    f.work = image;
    BoxMean(f.work.data(), s, 4);
    LocalContrastStretch(f.work.data(), image.data(), s, 64);
    Box3Filter(f.work.data(), s);
    Box3Filter(f.work.data(), s);
    BlockOrientation(f.blockAnisotropy.data(), f.blockOrientation.data(), f.work.data(), s, 17);
    BlockMask(f.blockAnisotropy.data(), f.blockOrientation.data(), s, 207);
    BlockSingularCandidates(f.candidates, f.blockOrientation.data(), s);
    PixelOrientation(f.work.data(), f.orientation.data(), s, 12, 19, f.consistency.data());
    LocateSingularPoints(f.points, f.candidates, f.orientation.data(), s);
    MarkUnreliable(f.work.data(), f.orientation.data(), s, f.points, 16, 196);
    return f;
}

TEST(MinutiaeStages, FlatImageHasNoOrientationAndIsUnreliableEverywhere) {
    const Size s{160, 160};
    const Fields f = OrientationStages(Image(160 * 160, 150), s);
    // The box filter darkens the frame (outside counts as black), so the chain sees some
    // variation there; none of it is strong enough to be trusted anywhere.
    for (std::size_t i = 0; i < f.orientation.size(); ++i) {
        ASSERT_TRUE(f.orientation[i] & kUnreliable) << i;
        ASSERT_EQ(f.work[i], 255) << i;
    }
    // The orientation stage itself: a flat image has no orientation at all.
    Image flat(160 * 160, 90), orientation(160 * 160, 0), consistency(160 * 160, 9);
    PixelOrientation(flat.data(), orientation.data(), s, 12, 19, consistency.data());
    for (std::size_t i = 0; i < flat.size(); ++i) {
        ASSERT_EQ(orientation[i], 127) << i;
        ASSERT_EQ(flat[i], 255) << i;
        ASSERT_EQ(consistency[i], 0) << i;
    }
    EXPECT_EQ(f.candidates.count, 0);
}

TEST(MinutiaeStages, StraightRidgesGiveTheirOrientation) {
    struct Case { double gradientDegrees; int orientation; };
    // Ridges run across the phase gradient: 90 degrees gives horizontal ridges (0), 45 the
    // "/" diagonal (90), 135 the "\" diagonal (30).
    const Case cases[] = {{90, 0}, {0, 60}, {45, 90}, {135, 30}, {60, 100}, {120, 20}};
    for (const Case& c : cases) {
        testing::PrintLayout layout;
        layout.width = layout.height = 160;
        layout.angle = c.gradientDegrees;
        const Size s{160, 160};
        const Fields f = OrientationStages(testing::RenderPrint(layout), s);
        for (int y : {40, 80, 120})
            for (int x : {40, 80, 120}) {
                const std::uint8_t o = f.orientation[y * 160 + x];
                ASSERT_TRUE(Reliable(o)) << c.gradientDegrees;
                EXPECT_LE(OrientationDifference(o & 127, c.orientation), 2) << c.gradientDegrees << " at " << x << "," << y;
                EXPECT_LT(f.work[y * 160 + x], 100);
                EXPECT_GT(f.consistency[y * 160 + x], 20);
            }
        // Corner blocks have too few neighbours to keep an orientation; the rest keep theirs.
        for (int by = 1; by < s.rows() - 1; ++by)
            for (int bx = 1; bx < s.cols() - 1; ++bx) EXPECT_NE(f.blockOrientation[by * s.cols() + bx], 255);
    }
}

TEST(MinutiaeStages, SmallBlockGridsHaveNoCandidates) {
    testing::PrintLayout layout;
    layout.width = layout.height = 64;
    layout.base = testing::Base::Loop;
    layout.cx = layout.cy = 32;
    const Size s{64, 64};
    const Fields f = OrientationStages(testing::RenderPrint(layout), s);
    EXPECT_EQ(f.candidates.count, 0);
}

TEST(MinutiaeStages, PixelsNearASingularPointStayReliable) {
    const Size s{96, 96};
    Image work(96 * 96, 255), orientation(96 * 96, 127);
    SingularList points{};
    points.count = 1;
    points.x[0] = 30;
    points.y[0] = 40;
    MarkUnreliable(work.data(), orientation.data(), s, points, 16, 196);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const bool near = (x - 30) * (x - 30) + (y - 40) * (y - 40) < 256;
            ASSERT_EQ((orientation[y * 96 + x] & kUnreliable) == 0, near) << x << "," << y;
        }
}

TEST(MinutiaeStages, SmallHolesAreFilledLargeOnesAndFrameTouchingOnesAreNot) {
    const Size s{40, 40};
    struct Case { int width, height, x0, y0; bool filled; };
    const Case cases[] = {{8, 4, 10, 10, true}, {11, 3, 10, 10, false}, {4, 8, 1, 10, true}, {6, 5, 0, 10, false}};
    // 32 pixels fill, 33 do not; a hole reaching the frame is never filled.
    for (const Case& c : cases) {
        Image image(40 * 40, 0), orientation(40 * 40, 0);
        for (int y = c.y0; y < c.y0 + c.height; ++y)
            for (int x = c.x0; x < c.x0 + c.width; ++x) image[y * 40 + x] = 255;
        FillSmallHoles(orientation.data(), image.data(), s);
        EXPECT_EQ(image[(c.y0 + 1) * 40 + c.x0 + 1] == 0, c.filled) << c.width << "x" << c.height;
    }
}

TEST(MinutiaeStages, IterativeSmoothingStopsWhenNoCountIsLeft) {
    const Size s{30, 30};
    Image image(900), work(900, 0), orientation(900, 0);
    for (int i = 0; i < 900; ++i) image[i] = (i / 30) % 4 < 2 ? 0 : 255;  // horizontal stripes
    work[15 * 30 + 15] = 4;
    work[5 * 30 + 5] = 1;
    const Image before = image;
    IterativeSmooth(work.data(), orientation.data(), image.data(), s);
    for (int i = 0; i < 900; ++i) ASSERT_EQ(work[i] & 7, 0);
    int changed = 0;
    for (int i = 0; i < 900; ++i) changed += image[i] != before[i];
    EXPECT_LE(changed, 2);
    // Along the stripes the values stay what they were; only those two pixels were touched.
    for (int i = 0; i < 900; ++i)
        if (i != 15 * 30 + 15 && i != 5 * 30 + 5) {
            ASSERT_EQ(image[i], before[i]);
        }
}

TEST(MinutiaeStages, GradingSparesSingularPointsAndUndirectedPixels) {
    testing::PrintLayout layout;
    layout.width = layout.height = 96;
    Image image = testing::RenderPrint(layout);
    for (auto& v : image) v = v < 128 ? 0 : 255;
    const Size s{96, 96};
    Image work(96 * 96, 0xFF), orientation(96 * 96, 0);
    SingularList points{};
    points.count = 1;
    points.x[0] = points.y[0] = 48;
    ReorientAndGrade(image.data(), work.data(), orientation.data(), points, s);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const int i = y * 96 + x;
            ASSERT_LE(work[i] & 7, 4);
            ASSERT_EQ(work[i] & ~7, 0xF8);  // the density bits are kept
            if ((x - 48) * (x - 48) + (y - 48) * (y - 48) < 256) {
                ASSERT_EQ(work[i] & 7, 0);
            }
        }
}

TEST(MinutiaeStages, WhiteningLeavesNoRidgeInTheUnreliableRegion) {
    const Size s{20, 20};
    Image image(400, 0), orientation(400, 0);
    for (int i = 0; i < 200; ++i) orientation[i] = kUnreliable | 5;
    WhitenUnreliable(image.data(), orientation.data(), s);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(image[i], i < 200 ? 255 : 0);
}

Image Canvas(int w, int h) { return Image(static_cast<std::size_t>(w) * h, 255); }

TEST(MinutiaeStages, ThinningLeavesOnePixelLines) {
    const Size s{60, 40};
    Image image = Canvas(60, 40);
    for (int y = 18; y < 23; ++y)
        for (int x = 10; x < 50; ++x) image[y * 60 + x] = 0;  // a bar five pixels thick
    ThinRidges(image.data(), s);
    for (int x = 15; x < 45; ++x) {
        int black = 0;
        for (int y = 0; y < 40; ++y) black += image[y * 60 + x] == 0;
        ASSERT_EQ(black, 1) << x;
    }
}

TEST(MinutiaeStages, CrossingNumbersAndEndingDirections) {
    const Size s{60, 40};
    Image image = Canvas(60, 40);
    for (int x = 10; x <= 25; ++x) image[20 * 60 + x] = 0;  // 16 pixels, ending at x = 25
    EXPECT_EQ(CrossingNumber(25, 20, image.data(), 60), 1);
    EXPECT_EQ(CrossingNumber(18, 20, image.data(), 60), 2);
    EXPECT_EQ(CrossingNumber(40, 30, image.data(), 60), -1);
    EXPECT_EQ(EndingDirection(25, 20, image.data(), s), 120);  // out of the end, towards +x
    EXPECT_EQ(EndingDirection(10, 20, image.data(), s), 0);
    EXPECT_EQ(image[20 * 60 + 18], 0);                        // the trace restored what it visited
    Image shortRidge = Canvas(60, 40);
    for (int x = 10; x < 18; ++x) shortRidge[20 * 60 + x] = 0;
    EXPECT_EQ(EndingDirection(17, 20, shortRidge.data(), s), -20);
}

TEST(MinutiaeStages, BifurcationPointsBetweenItsTwoCloseBranches) {
    const Size s{80, 80};
    Image image = Canvas(80, 80);
    for (int x = 40; x <= 70; ++x) image[40 * 80 + x] = 0;  // stem to the right
    for (int k = 1; k <= 25; ++k) {
        image[(40 - k) * 80 + 40 - k] = 0;                  // arms up-left and down-left
        image[(40 + k) * 80 + 40 - k] = 0;
    }
    EXPECT_EQ(CrossingNumber(40, 40, image.data(), 80), 3);
    const int d = BifurcationDirection(40, 40, image.data(), s);
    EXPECT_LE(DirectionDifference(d, 120), 3) << d;  // from the arms towards the stem
}

MinutiaCandidate Candidate(int x, int y, int direction, int quality = 40, int type = 0) {
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(direction),
            static_cast<std::uint8_t>(quality), static_cast<std::uint8_t>(type)};
}

TEST(MinutiaeStages, FilterRemovesBorderAndFacingEndings) {
    const Size s{200, 200};
    const Image orientation(200 * 200, 10);
    CandidateList list{};
    list.items[list.count++] = Candidate(9, 100, 30);     // too close to the edge
    list.items[list.count++] = Candidate(10, 60, 30);     // survives
    list.items[list.count++] = Candidate(100, 100, 120);  // faces the next one across 10 pixels
    list.items[list.count++] = Candidate(110, 100, 0);
    list.items[list.count++] = Candidate(150, 150, -20);  // no direction
    SingularList points{};
    FilterMinutiae(list, points, orientation.data(), s);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.items[0].x, 10);
    // A core removes what lies within 16 pixels of it.
    list.count = 0;
    list.items[list.count++] = Candidate(60, 60, 30);
    list.items[list.count++] = Candidate(100, 100, 30);
    points.count = 1;
    points.x[0] = points.y[0] = 65;
    points.type[0] = 1;
    FilterMinutiae(list, points, orientation.data(), s);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.items[0].x, 100);
}

TEST(MinutiaeStages, RankingKeepsTheFiftyBestInListOrderOnTies) {
    const Size s{400, 400};
    const Image orientation(400 * 400, 10);
    CandidateList list{};
    for (int i = 0; i < 60; ++i) list.items[list.count++] = Candidate(20 + 6 * i, 50, i, i < 20 ? 30 : 50);
    FeatureRecord record{};
    RankMinutiae(list, record, orientation.data(), s);
    ASSERT_EQ(record.minutiaCount, 50);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(record.minutiae[i].angle, 20 + i);
    for (int i = 40; i < 50; ++i) EXPECT_EQ(record.minutiae[i].angle, i - 40);
    EXPECT_EQ(record.minutiae[0].orientationSpread, 0);  // a uniform field does not spread
}

}  // namespace
}  // namespace vz::fp
