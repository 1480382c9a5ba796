// The stages of rollcam's stitching step, each on a small fixture.
#include "mosaic/rollcam/finger_presence.h"
#include "mosaic/rollcam/roll_engine.h"
#include "mosaic/rollcam/stitch_stages.h"
#include "mosaic/tests/roll_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

using namespace vz::rollcam;
using Plane = std::vector<unsigned char>;

namespace {

// Rows 0-1 dark, rows 2-3 lighter by `step`: only row 1 counts, once per interior column.
Plane horizontalEdge(int width, int step)
{
    Plane p(static_cast<std::size_t>(width) * 4, 100);
    for (int x = 0; x < width * 2; ++x)
        p[static_cast<std::size_t>(width) * 2 + x] = static_cast<unsigned char>(100 + step);
    return p;
}

} // namespace

TEST(RollcamFingerPresence, CountsSteepPixelsAgainstTheThreshold)
{
    struct Case {
        int width, step, expected;
    } cases[] = {
        {5002, 29, 1}, // 5000 counted pixels
        {5001, 29, 0}, // 4999
        {5002, 28, 0}, // a difference of exactly 28 does not count
        {5002, 0, 0},  // uniform
    };
    for (const Case& c : cases) {
        Plane frame = horizontalEdge(c.width, c.step);
        EXPECT_EQ(isFingerPresent(frame.data(), c.width, 4), c.expected)
            << c.width << " wide, step " << c.step;
    }
}

TEST(RollcamFingerPresence, MatchesThePlainCountOnNoisyFrames)
{
    // Frames of random greys around the threshold, some with a steep patch that
    // pushes the count past 5000 late in the frame.
    const int w = 97, h = 160;
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        Plane frame(w * h);
        const int spread = 10 + round % 8 * 4;
        for (auto& p : frame)
            p = static_cast<unsigned char>(100 + random() % spread);
        for (int i = 0; i < round * 150; ++i)
            frame[(h - 40) * w + i % (40 * w)] = random() % 2 ? 20 : 240;
        int count = 0;
        for (int y = 1; y <= h - 2; ++y)
            for (int x = 1; x <= w - 2; ++x) {
                const int p = frame[y * w + x];
                bool steep = false;
                for (int q : {frame[y * w + x + 1], frame[(y + 1) * w + x], frame[(y + 1) * w + x + 1],
                              frame[(y + 1) * w + x - 1]})
                    steep = steep || std::abs(p - q) > 28;
                count += steep;
            }
        EXPECT_EQ(isFingerPresent(frame.data(), w, h), count >= 5000 ? 1 : 0)
            << "round " << round << ", " << count << " steep pixels";
    }
}

TEST(RollcamFrameMask, NeedsTwentyDarkPixelsInTheWindow)
{
    const int w = 40, h = 40;
    for (int dark : {19, 20}) {
        Plane frame(w * h, 255), mask(w * h, 9), count(w * h);
        std::vector<std::uint16_t> sums(w);
        for (int i = 0; i < dark; ++i)
            frame[(18 + i / 5) * w + 18 + i % 5] = 179;
        buildFrameMask(frame.data(), w, h, sums.data(), count.data(), mask.data());
        int on = 0;
        for (unsigned char m : mask) {
            EXPECT_TRUE(m == 0 || m == kFrameMaskOn);
            on += m == kFrameMaskOn;
        }
        EXPECT_EQ(count[20 * w + 20], dark);
        if (dark == 19)
            EXPECT_EQ(on, 0);
        else
            EXPECT_GT(on, 100); // every pixel whose window holds the whole patch
    }
}

TEST(RollcamFrameMask, CountMatchesAWindowSumAtTheBorder)
{
    const int w = 30, h = 25;
    std::mt19937 random(3);
    Plane frame(w * h), mask(w * h), count(w * h);
    for (auto& p : frame)
        p = random() % 2 ? 100 : 220;
    std::vector<std::uint16_t> sums(w);
    buildFrameMask(frame.data(), w, h, sums.data(), count.data(), mask.data());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int n = 0;
            for (int v = std::max(0, y - 8); v <= std::min(h - 1, y + 8); ++v)
                for (int u = std::max(0, x - 8); u <= std::min(w - 1, x + 8); ++u)
                    n += frame[v * w + u] < 180;
            ASSERT_EQ(count[y * w + x], std::min(n, 255)) << x << "," << y;
        }
}

TEST(RollcamFrameMask, SparseDarkPatchesMatchAWindowSum)
{
    // Dark pixels only in a few small patches, often at the border or across a
    // 16-pixel boundary, with white rows between them: counts, mask and its box
    // are those a plain window sum gives.
    struct Case {
        int width, height, patches;
    } cases[] = {{61, 50, 1}, {64, 40, 3}, {100, 70, 6}, {17, 90, 2}, {33, 20, 9}};
    std::mt19937 random(23);
    for (const Case& c : cases) {
        for (int round = 0; round < 8; ++round) {
            const int w = c.width, h = c.height;
            Plane frame(w * h, 255), mask(w * h, 9), count(w * h, 9);
            for (int k = 0; k < c.patches; ++k) {
                const int x0 = random() % 3 == 0 ? (random() % 2 ? 0 : w - 1) : int(random() % w);
                const int y0 = random() % 3 == 0 ? (random() % 2 ? 0 : h - 1) : int(random() % h);
                const int size = 1 + random() % 9;
                for (int y = y0; y < std::min(h, y0 + size); ++y)
                    for (int x = x0; x < std::min(w, x0 + size); ++x)
                        frame[y * w + x] = random() % 4 ? 179 : 180;
            }
            std::vector<std::uint16_t> sums(w, 7);
            Box box;
            buildFrameMask(frame.data(), w, h, sums.data(), count.data(), mask.data(), &box);
            Box expected{w, h, -1, -1};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int n = 0;
                    for (int v = std::max(0, y - 8); v <= std::min(h - 1, y + 8); ++v)
                        for (int u = std::max(0, x - 8); u <= std::min(w - 1, x + 8); ++u)
                            n += frame[v * w + u] < 180;
                    ASSERT_EQ(count[y * w + x], n) << w << "x" << h << " at " << x << "," << y;
                    ASSERT_EQ(mask[y * w + x], n >= 20 ? kFrameMaskOn : 0) << x << "," << y;
                    if (n >= 20)
                        expected = unite(expected, Box{x, y, x, y});
                }
            EXPECT_EQ(std::tie(box.left, box.top, box.right, box.bottom),
                      std::tie(expected.left, expected.top, expected.right, expected.bottom));
        }
    }
}

TEST(RollcamChamfer, SingleSourceGivesChamferDistances)
{
    const int w = 20, h = 15;
    Plane label(w * h, kBackground);
    label[7 * w + 9] = kRolledBefore;
    std::vector<double> d(w * h);
    chamferDistance(label.data(), w, h, kRolledBefore, d.data());
    EXPECT_DOUBLE_EQ(d[7 * w + 9], 0.0);
    EXPECT_DOUBLE_EQ(d[7 * w + 12], 3.0);
    EXPECT_NEAR(d[10 * w + 12], 3 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(d[12 * w + 10], 4 + std::sqrt(2.0), 1e-12);
    // The outermost rows and columns keep their start value.
    EXPECT_DOUBLE_EQ(d[0], w + h);
    EXPECT_DOUBLE_EQ(d[7 * w + (w - 1)], w + h);
}

namespace {

// The two passes written plainly, pixel after pixel in raster order.
std::vector<double> plainChamfer(const Plane& label, int w, int h, unsigned char value)
{
    const double far = w + h, diagonal = std::sqrt(2.0);
    std::vector<double> d(label.size());
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = label[i] == value ? 0.0 : far;
    for (int y = 1; y <= h - 2; ++y)
        for (int x = 1; x <= w - 2; ++x) {
            double& v = d[y * w + x];
            v = std::min({v, d[(y - 1) * w + x - 1] + diagonal, d[(y - 1) * w + x] + 1,
                          d[(y - 1) * w + x + 1] + diagonal, d[y * w + x - 1] + 1});
        }
    for (int y = h - 2; y >= 1; --y)
        for (int x = w - 2; x >= 1; --x) {
            double& v = d[y * w + x];
            v = std::min({v, d[(y + 1) * w + x + 1] + diagonal, d[(y + 1) * w + x] + 1,
                          d[(y + 1) * w + x - 1] + diagonal, d[y * w + x + 1] + 1});
        }
    return d;
}

} // namespace

TEST(RollcamChamfer, CroppedDistancesEqualTheFullOnesOnEveryOverlapPixel)
{
    const int w = 97, h = 83;
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        Plane label(w * h, kBackground);
        // A few rectangles of each label, some touching the border.
        for (int r = 0; r < 6; ++r) {
            int x0 = random() % w, y0 = random() % h;
            int x1 = std::min(w - 1, x0 + int(random() % 30)), y1 = std::min(h - 1, y0 + int(random() % 30));
            unsigned char v = static_cast<unsigned char>(1 + random() % 3);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    label[y * w + x] = v;
        }
        // Both maps side by side over the union of their boxes: each lane is
        // the map computed alone over that box, on every pixel of it and its ring.
        const Box both = unite(labelBox(label.data(), w, h, kRolledBefore),
                               labelBox(label.data(), w, h, kNewInFrame));
        std::vector<double> pairs(2 * (w + 2) * (h + 2), -1.0);
        const Box ring = grow(both, 1, w, h);
        // Every row of the box is handed on once, already with its final values.
        std::vector<std::vector<double>> handed(h);
        const Box held = chamferDistancePairIn(
            label.data(), w, h, both, pairs.data(), [&](int y, const double* row) {
                ASSERT_TRUE(handed[y].empty()) << "row " << y << " twice";
                handed[y].assign(row, row + 2 * (ring.right - ring.left + 1));
            });
        for (int y = 0; y < h; ++y) {
            const bool inBox = y >= ring.top && y <= ring.bottom;
            ASSERT_EQ(handed[y].empty(), !inBox) << "row " << y;
            if (inBox) {
                const auto* row = pairs.data() + 2 * (y - ring.top) * (ring.right - ring.left + 1);
                ASSERT_EQ(handed[y], std::vector<double>(row, row + handed[y].size())) << "row " << y;
            }
        }
        ASSERT_EQ(std::tie(held.left, held.top, held.right, held.bottom),
                  std::tie(ring.left, ring.top, ring.right, ring.bottom));
        const int stride = held.right - held.left + 1;
        for (unsigned char value : {kRolledBefore, kNewInFrame}) {
            std::vector<double> alone(w * h, -1.0);
            chamferDistanceIn(label.data(), w, h, value, both, alone.data());
            for (int y = held.top; y <= held.bottom; ++y)
                for (int x = held.left; x <= held.right; ++x) {
                    const int at = (y - held.top) * stride + (x - held.left);
                    ASSERT_EQ(pairs[2 * at + (value == kNewInFrame)], alone[y * w + x])
                        << "round " << round << " pixel " << x << "," << y;
                }
        }
        for (unsigned char value : {kRolledBefore, kNewInFrame}) {
            std::vector<double> full(w * h), cropped(w * h, -1.0);
            chamferDistance(label.data(), w, h, value, full.data());
            ASSERT_EQ(full, plainChamfer(label, w, h, value)) << "round " << round;
            chamferDistanceIn(label.data(), w, h, value, labelBox(label.data(), w, h, value),
                              cropped.data());
            for (int i = 0; i < w * h; ++i) {
                if (label[i] == kInBoth) {
                    ASSERT_EQ(cropped[i], full[i]) << "round " << round << " pixel " << i;
                }
            }
        }
    }
}

TEST(RollcamBlend, MergesByLabelAndSeamWeight)
{
    struct Case {
        unsigned char label, weight, working, frame, expected;
    } cases[] = {
        {kRolledBefore, 0, 200, 100, 200},  // rolled before: the mosaic stays
        {kNewInFrame, 0, 200, 100, 100},    // new: the frame
        {kInBoth, 128, 200, 100, 150},      // on the seam: half and half
        {kInBoth, 108, 200, 100, 200},      // near the old part: the old mosaic
        {kInBoth, 148, 200, 100, 100},      // near the new part: the frame
        {kInBoth, 118, 201, 100, 175},      // 0.75 of 101, truncated
        {kInBoth, 138, 90, 100, 98},        // negative difference truncated toward zero
        {kBackground, 0, 200, 100, 100},    // outside: the darker one
        {kBackground, 0, 90, 100, 90},
    };
    for (const Case& c : cases) {
        unsigned char working = c.working;
        blendFrame(&c.frame, &c.label, &c.weight, 1, &working);
        EXPECT_EQ(working, c.expected) << int(c.label) << "/" << int(c.weight);
    }
    EXPECT_DOUBLE_EQ(blendAlpha(0), 1.0);
    EXPECT_DOUBLE_EQ(blendAlpha(255), 0.0);
}

TEST(RollcamBlend, WeightsClampAndTruncate)
{
    const unsigned char labels[] = {kInBoth, kInBoth, kInBoth, kInBoth};
    const double d1[] = {5.0, 300.0, 0.0, 10.7};
    const double d2[] = {5.0, 0.0, 300.0, 0.0};
    unsigned char weight[4];
    blendWeights(labels, d1, d2, 4, weight);
    EXPECT_EQ(weight[0], 128);
    EXPECT_EQ(weight[1], 255);
    EXPECT_EQ(weight[2], 0);
    EXPECT_EQ(weight[3], 138);
}

TEST(RollcamBlend, FromDistancePairsEqualsWeightsThenBlend)
{
    const int n = 500;
    std::mt19937 random(31);
    Plane label(n), frame(n), working(n), weight(n);
    std::vector<double> d1(n), d2(n), pairs(2 * n);
    for (int i = 0; i < n; ++i) {
        label[i] = static_cast<unsigned char>(random() % 4);
        frame[i] = static_cast<unsigned char>(random());
        working[i] = static_cast<unsigned char>(random());
        // Around the seam mostly, now and then far from it.
        d1[i] = pairs[2 * i] = (random() % 400) * 0.25 + (random() % 2) * std::sqrt(2.0);
        d2[i] = pairs[2 * i + 1] = (random() % 400) * 0.25;
    }
    Plane blended = working;
    blendWeights(label.data(), d1.data(), d2.data(), n, weight.data());
    blendOverlap(frame.data(), label.data(), weight.data(), n, blended.data());

    Plane out(n, 7);
    const Box open{-kOpen, -kOpen, kOpen, kOpen};
    ASSERT_TRUE(blendByDistances(frame.data(), label.data(), pairs.data(), n, 0, 0, open, open,
                                 working.data(), out.data()));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(out[i], label[i] == kInBoth ? blended[i] : 7) << i;

    // A pair is known when both distances are within their map's margin, or
    // one is and lies at least 20 below the other map's margin. Pixel (100, 50)
    // lies 60 from the left side of the first map's box (other sides open) and
    // 40 from the bottom of the second's.
    const Box sure1{40, -kOpen, kOpen, kOpen}, sure2{-kOpen, -kOpen, kOpen, 90};
    struct Case {
        double d1, d2;
        bool known;
    } cases[] = {
        {60, 40, true},    // both within their margins
        {60, 40.5, false}, // the second is not, and the first is not 20 below its margin
        {20, 41, true},    // the first is 20 below the second's margin
        {61, 40, true},    // the second is 20 below the first's margin
        {61, 40.5, false}, {21, 45, false}, {70, 41, false},
    };
    for (const Case& c : cases) {
        const unsigned char l = kInBoth, f = 100, w = 200;
        const double pair[2] = {c.d1, c.d2};
        unsigned char o = 0;
        EXPECT_EQ(blendByDistances(&f, &l, pair, 1, 100, 50, sure1, sure2, &w, &o), c.known)
            << c.d1 << "/" << c.d2;
    }
}

namespace {

// A ridged patch (finger) on white, in the given columns.
Plane ridgedFrame(int w, int h, int x0, int x1, int dark = 60, int light = 200)
{
    Plane f(w * h, 250);
    for (int y = 10; y < h - 10; ++y)
        for (int x = x0; x < x1; ++x)
            f[y * w + x] = (x / 2) % 2 ? static_cast<unsigned char>(dark)
                                       : static_cast<unsigned char>(light);
    return f;
}

} // namespace

TEST(RollcamEngine, FirstFrameBecomesTheMosaic)
{
    const int w = 200, h = 160;
    RollEngine engine;
    ASSERT_TRUE(engine.prepare(w, h));
    Plane out(w * h, 0);
    engine.begin(out.data());
    for (unsigned char p : out)
        ASSERT_EQ(p, 255);
    Plane frame = ridgedFrame(w, h, 40, 160);
    ASSERT_EQ(engine.stitch(frame.data()), 1);
    EXPECT_EQ(out, frame);
}

TEST(RollcamEngine, FrameWithoutDarkAreaOnlyDarkensTheBackground)
{
    const int w = 200, h = 160;
    RollEngine engine;
    ASSERT_TRUE(engine.prepare(w, h));
    Plane out(w * h);
    engine.begin(out.data());
    Plane first = ridgedFrame(w, h, 20, 100);
    ASSERT_EQ(engine.stitch(first.data()), 1);
    const Plane before = out;
    // Strong contrast (a finger for the presence test) but nothing below 180.
    Plane light = ridgedFrame(w, h, 0, w, 185, 250);
    ASSERT_EQ(engine.stitch(light.data()), 1);
    const unsigned char* rolled = engine.accumulatedMask();
    for (int i = 0; i < w * h; ++i)
        ASSERT_EQ(out[i], rolled[i] ? before[i] : std::min(before[i], light[i])) << i;
}

TEST(RollcamEngine, NoFingerLeavesTheMosaicUntouched)
{
    const int w = 200, h = 160;
    RollEngine engine;
    ASSERT_TRUE(engine.prepare(w, h));
    Plane out(w * h);
    engine.begin(out.data());
    Plane first = ridgedFrame(w, h, 20, 100);
    ASSERT_EQ(engine.stitch(first.data()), 1);
    const Plane before = out;
    Plane blank(w * h, 250);
    EXPECT_EQ(engine.stitch(blank.data()), 0);
    EXPECT_EQ(out, before);
}

TEST(RollcamClassify, LabelsGrowTheRolledArea)
{
    const int w = 61, h = 47;
    std::mt19937 random(5);
    Plane mask(w * h), acc(w * h), label(w * h);
    for (int i = 0; i < w * h; ++i) {
        mask[i] = random() % 3 == 0 ? kFrameMaskOn : 0;
        acc[i] = random() % 4 == 0;
    }
    const Plane accBefore = acc;
    const long overlap = classifyPixels(mask.data(), acc.data(), label.data(), w * h);
    long expectedOverlap = 0;
    for (int i = 0; i < w * h; ++i) {
        ASSERT_EQ(label[i], mask[i] + accBefore[i]);
        ASSERT_EQ(acc[i], accBefore[i] || mask[i] ? 1 : 0);
        expectedOverlap += label[i] == kInBoth;
    }
    EXPECT_EQ(overlap, expectedOverlap);
}

TEST(RollcamClassify, OnePassEqualsLabelsThenOutsideBlend)
{
    const int n = 61 * 47;
    std::mt19937 random(9);
    Plane mask(n), acc(n), frame(n), working(n);
    for (int i = 0; i < n; ++i) {
        mask[i] = random() % 3 == 0 ? kFrameMaskOn : 0;
        acc[i] = random() % 4 == 0;
        frame[i] = static_cast<unsigned char>(random());
        working[i] = static_cast<unsigned char>(random());
    }
    Plane acc1 = acc, label1(n), working1 = working;
    const long overlap1 = classifyPixels(mask.data(), acc1.data(), label1.data(), n);
    blendOutside(frame.data(), label1.data(), n, working1.data());

    Plane acc2 = acc, label2(n), working2 = working, output(n, 7);
    const long overlap2 = classifyAndBlendOutside(frame.data(), mask.data(), acc2.data(), label2.data(),
                                                  n, working2.data(), output.data());
    EXPECT_EQ(overlap2, overlap1);
    EXPECT_EQ(label2, label1);
    EXPECT_EQ(acc2, acc1);
    EXPECT_EQ(working2, working1);
    EXPECT_EQ(output, working2);
}

TEST(RollcamFrameMask, BoxBoundsTheMask)
{
    const int w = 120, h = 90;
    Plane frame(w * h, 255), count(w * h), mask(w * h);
    std::vector<std::uint16_t> sums(w);
    for (int y = 30; y < 50; ++y)
        for (int x = 40; x < 70; ++x)
            frame[y * w + x] = 50;
    Box box;
    buildFrameMask(frame.data(), w, h, sums.data(), count.data(), mask.data(), &box);
    Plane label(w * h);
    for (int i = 0; i < w * h; ++i)
        label[i] = mask[i];
    const Box expected = labelBox(label.data(), w, h, kNewInFrame);
    EXPECT_EQ(std::tie(box.left, box.top, box.right, box.bottom),
              std::tie(expected.left, expected.top, expected.right, expected.bottom));
    EXPECT_FALSE(isEmpty(box));
}

namespace {

// One roll through the engine and, beside it, through the stages written plainly
// over whole planes: every frame must give the same result, statistics, rolled
// area and mosaic.
void expectPlainStagesResult(RollEngine& engine, const vz::mosaic::testing::SyntheticPrint& print,
                             const vz::mosaic::testing::RollOptions& ro, const char* name)
{
    const auto roll = vz::mosaic::testing::makeRoll(print, ro);
    const int w = print.width(), h = print.height();
    const long n = static_cast<long>(w) * h;
    constexpr int kSolidCount = 100; // a window this dark lies well inside the finger

    ASSERT_TRUE(engine.prepare(w, h));
    Plane out(n);
    engine.begin(out.data());

    Plane working(n, 255), acc(n, 0), solid(n, 0), count(n), mask(n), label(n), weight(n, 0);
    std::vector<std::uint16_t> sums(w);
    int merged = 0, faults = 0;
    for (std::size_t k = 0; k < roll.frames.size(); ++k) {
        const Plane& frame = roll.frames[k];
        SCOPED_TRACE(testing::Message() << name << " frame " << k);
        const int result = engine.stitch(frame.data());
        int edges = 0;
        for (int y = 1; y <= h - 2; ++y)
            for (int x = 1; x <= w - 2; ++x) {
                const int p = frame[y * w + x];
                edges += std::abs(p - frame[y * w + x + 1]) > 28 || std::abs(p - frame[(y + 1) * w + x]) > 28 ||
                         std::abs(p - frame[(y + 1) * w + x + 1]) > 28 ||
                         std::abs(p - frame[(y + 1) * w + x - 1]) > 28;
            }
        if (edges < 5000) {
            ASSERT_EQ(result, 0);
            ASSERT_EQ(out, working);
            continue;
        }
        buildFrameMask(frame.data(), w, h, sums.data(), count.data(), mask.data());

        // What the fault checks measure, over the whole plane.
        long overlapPixels = 0, newPixels = 0, firmPixels = 0;
        long long overlapColumns = 0, newColumns = 0, difference = 0;
        for (int i = 0; i < n; ++i) {
            if (!mask[i])
                continue;
            const int x = i % w;
            if (acc[i]) {
                ++overlapPixels;
                overlapColumns += x;
                if (solid[i] && count[i] >= kSolidCount) {
                    ++firmPixels;
                    difference += std::abs(frame[i] - working[i]);
                }
            } else {
                ++newPixels;
                newColumns += x;
            }
        }
        const FrameStatistics& s = engine.lastFrame();
        EXPECT_EQ(s.overlapPixels, overlapPixels);
        EXPECT_EQ(s.newPixels, newPixels);
        EXPECT_EQ(s.overlapColumn, overlapPixels ? double(overlapColumns) / overlapPixels : 0.0);
        EXPECT_EQ(s.newColumn, newPixels ? double(newColumns) / newPixels : 0.0);
        EXPECT_EQ(s.overlapDifference, firmPixels ? double(difference) / firmPixels : 0.0);
        EXPECT_EQ(s.frameColumn, overlapPixels + newPixels
                                     ? double(overlapColumns + newColumns) / (overlapPixels + newPixels)
                                     : 0.0);
        if (result != 1) {
            ++faults;
            ASSERT_TRUE(result == -101 || result == -102) << result;
            ASSERT_EQ(out, working) << "a frame left out changes nothing";
            continue;
        }

        if (classifyPixels(mask.data(), acc.data(), label.data(), n) > 0) {
            const std::vector<double> d1 = plainChamfer(label, w, h, kRolledBefore);
            const std::vector<double> d2 = plainChamfer(label, w, h, kNewInFrame);
            blendWeights(label.data(), d1.data(), d2.data(), n, weight.data());
        }
        blendFrame(frame.data(), label.data(), weight.data(), n, working.data());
        for (int i = 0; i < n; ++i)
            solid[i] |= count[i] >= kSolidCount;
        ++merged;
        ASSERT_EQ(out, working);
        ASSERT_EQ(Plane(engine.accumulatedMask(), engine.accumulatedMask() + n), acc);
    }
    EXPECT_GT(merged, 3) << name;
    if (ro.dragFrom >= 0 || ro.rollBackAt >= 0) {
        EXPECT_GT(faults, 0) << name;
    }
}

} // namespace

TEST(RollcamEngine, MatchesThePlainStagesRunOverWholePlanes)
{
    // The engine limits its work to where the frame can change the mosaic; the
    // mosaic must be the one the plain stages give over whole planes. Rolls of
    // one geometry follow each other on one engine, as a host's rolls do.
    vz::mosaic::testing::PrintOptions small;
    small.width = 320;
    small.height = 320;
    small.centreX = 160;
    small.centreY = 165;
    small.halfWidth = 110;
    small.halfHeight = 140;
    // A finger far to the right on a wide, low frame.
    vz::mosaic::testing::PrintOptions wide;
    wide.width = 3000;
    wide.height = 200;
    wide.centreX = 2600;
    wide.centreY = 100;
    wide.halfWidth = 110;
    wide.halfHeight = 95;
    wide.coreAbove = 10;
    const vz::mosaic::testing::SyntheticPrint smallPrint(small), widePrint(wide), fullPrint;

    struct Case {
        const char* name;
        const vz::mosaic::testing::SyntheticPrint& print;
        int strip, step, dragFrom, rollBackAt, liftAt;
        bool speck;
    } cases[] = {
        {"wide strip", smallPrint, 140, 7, -1, -1, -1, false},
        {"narrow strip", smallPrint, 40, 7, -1, -1, -1, false},
        {"middle strip", smallPrint, 70, 7, -1, -1, -1, false},
        {"drag", smallPrint, 70, 9, 8, -1, -1, false},
        {"roll back", smallPrint, 70, 9, -1, 8, -1, false},
        {"lift and speck", smallPrint, 70, 9, -1, -1, 10, true},
        {"scanner frame", fullPrint, 140, 12, -1, -1, -1, false},
        {"wide frame", widePrint, 100, 9, -1, -1, -1, false},
    };
    RollEngine engine;
    for (const Case& c : cases) {
        vz::mosaic::testing::RollOptions ro;
        ro.strip = c.strip;
        ro.step = c.step;
        ro.dragFrom = c.dragFrom;
        ro.rollBackAt = c.rollBackAt;
        ro.liftAt = c.liftAt;
        ro.speck = c.speck;
        expectPlainStagesResult(engine, c.print, ro, c.name);
    }
}
