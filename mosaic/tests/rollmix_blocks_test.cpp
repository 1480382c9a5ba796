// rollmix's block engine: region update modes, background level, stretch and
// the best-frame rule for wide frames.
#include "mosaic/rollmix/block_analysis.h"
#include "mosaic/rollmix/block_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace vz::rollmix;
using Plane = std::vector<unsigned char>;

namespace {

void fillRect(unsigned char* map, int bw, const vz::Rect& r, unsigned char v = 1)
{
    for (int by = r.top; by <= r.bottom; ++by)
        for (int bx = r.left; bx <= r.right; ++bx)
            map[by * bw + bx] = v;
}

// Vertical ridges (period 8) over a rectangle of blocks, on white glass.
Plane stripedFrame(int w, int h, const vz::Rect& r)
{
    Plane f(static_cast<std::size_t>(w) * h, 252);
    for (int y = 8 * r.top; y <= 8 * r.bottom + 7; ++y)
        for (int x = 8 * r.left; x <= 8 * r.right + 7; ++x)
            f[static_cast<std::size_t>(y) * w + x] = (x / 4) % 2 ? 60 : 200;
    return f;
}

} // namespace

TEST(RollmixRegion, ModesOfAGrowingRollingAndReturningFinger)
{
    BlockEngine e;
    ASSERT_TRUE(e.allocateMaps());
    Plane out(640 * 480);
    ASSERT_TRUE(e.begin(out.data(), 640, 480));
    const int bw = 80;
    auto feed = [&](const vz::Rect& r) {
        std::memset(e.currentMap(), 0, 80 * 60);
        if (spansTwoBlocks(r))
            fillRect(e.currentMap(), bw, r);
        return e.updateRollRegion(r);
    };
    auto changeRow = [&](int from, int to) {
        std::vector<int> v;
        for (int bx = from; bx <= to; ++bx)
            v.push_back(e.changeMap()[10 * bw + bx]);
        return v;
    };

    ASSERT_EQ(feed({10, 5, 20, 40}), 1);
    EXPECT_EQ(e.lastMode(), UpdateMode::Replaced); // the first frame covers all rolled so far
    EXPECT_EQ(changeRow(10, 20), (std::vector<int>{4, 3, 2, 1, 1, 1, 1, 1, 2, 3, 4}));

    ASSERT_EQ(feed({10, 5, 20, 40}), 1);
    EXPECT_EQ(e.lastMode(), UpdateMode::Unchanged);
    EXPECT_EQ(changeRow(10, 20), std::vector<int>(11, 0));

    // Rolled on to the right: the new blocks and those seen from further inside
    // the contact than before are taken.
    ASSERT_EQ(feed({14, 5, 24, 40}), 1);
    EXPECT_EQ(e.lastMode(), UpdateMode::Grown);
    EXPECT_EQ(changeRow(14, 24), (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 2, 3, 4}));
    EXPECT_EQ(e.unionRect(), (vz::Rect{10, 5, 24, 40}));

    // Rolled back inside what was rolled: nothing is taken.
    ASSERT_EQ(feed({12, 5, 22, 40}), 1);
    EXPECT_EQ(e.lastMode(), UpdateMode::Unchanged);
    EXPECT_EQ(changeRow(10, 24), std::vector<int>(15, 0));

    // The whole finger at once: start over from this frame.
    ASSERT_EQ(feed({8, 4, 26, 41}), 1);
    EXPECT_EQ(e.lastMode(), UpdateMode::Replaced);
    EXPECT_EQ(e.unionRect(), (vz::Rect{8, 4, 26, 41}));

    // A single column is no rectangle.
    EXPECT_EQ(feed({30, 5, 30, 40}), 0);
}

TEST(RollmixRegion, GrownFrameRetakesWeakerBlocks)
{
    BlockEngine e;
    ASSERT_TRUE(e.allocateMaps());
    Plane out(640 * 480);
    ASSERT_TRUE(e.begin(out.data(), 640, 480));
    const int bw = 80;
    fillRect(e.currentMap(), bw, {10, 5, 20, 40});
    ASSERT_EQ(e.updateRollRegion({10, 5, 20, 40}), 1);
    // The grown frame is {13, 5, 30, 40}: column 13 is its edge (grade 4), 14
    // grade 3, 15 grade 2, 16 and on inside (grade 1). One case per row.
    struct Case {
        int column;
        unsigned char before;
        int taken;
    } cases[] = {
        {13, 4, 4}, // an edge capture is always replaced
        {13, 1, 0}, // a good one is not replaced by an edge view
        {14, 3, 3}, // equal grades 3
        {15, 2, 2}, // equal grades 2
        {15, 3, 0}, // one better is not enough
        {14, 1, 0},
        {15, 4, 2},
        {16, 3, 1}, // a view from well inside always wins
        {14, 0, 3}, // not rolled before
    };
    int row = 6;
    for (const Case& c : cases)
        e.accumulatedMap()[row++ * bw + c.column] = c.before;
    std::memset(e.currentMap(), 0, 80 * 60);
    fillRect(e.currentMap(), bw, {13, 5, 30, 40});
    ASSERT_EQ(e.updateRollRegion({13, 5, 30, 40}), 1);
    ASSERT_EQ(e.lastMode(), UpdateMode::Grown);
    row = 6;
    for (const Case& c : cases) {
        EXPECT_EQ(e.changeMap()[row * bw + c.column], c.taken)
            << "column " << c.column << " before " << int(c.before);
        ++row;
    }
}

TEST(RollmixBackground, LevelAroundTheFingerAndFallbacks)
{
    const int w = 320, h = 256;
    Plane f(w * h, 200);
    vz::Rect finger{10, 8, 25, 20};
    for (int y = 8 * finger.top; y <= 8 * finger.bottom + 7; ++y)
        for (int x = 8 * finger.left; x <= 8 * finger.right + 7; ++x)
            f[y * w + x] = 50;
    // Samples outside the rectangle see only the background.
    EXPECT_EQ(backgroundLevel(f.data(), w, h, &finger), 199);
    // Without a rectangle: the three lightest of seven fixed points.
    EXPECT_EQ(backgroundLevel(f.data(), w, h, nullptr), 200);
    // A finger that fills the frame leaves no background: no limit.
    vz::Rect all{0, 0, w / 8 - 1, h / 8 - 1};
    EXPECT_EQ(backgroundLevel(f.data(), w, h, &all), 255);
    // One free side (left) still gives a level.
    vz::Rect rightPart{4, 0, w / 8 - 1, h / 8 - 1};
    EXPECT_EQ(backgroundLevel(f.data(), w, h, &rightPart), 199);
}

TEST(RollmixStretch, RareGreysLeaveThePixelsAlone)
{
    const int w = 64;
    Plane f(w * 64);
    for (int i = 0; i < w * 64; ++i)
        f[i] = static_cast<unsigned char>(i % 256);
    // One block: 64 pixels, no grey held by more than 25 of them.
    Plane before = f;
    stretchContrast(f.data(), w, vz::Rect{1, 1, 1, 1}, 255);
    EXPECT_EQ(f, before);
    // A level below the lightest common grey makes everything above it white.
    Plane g(w * 64, 100);
    for (int i = 0; i < w * 32; ++i)
        g[i] = 220;
    stretchContrast(g.data(), w, vz::Rect{0, 0, 7, 7}, 150);
    EXPECT_EQ(g[0], 255);            // 220 above the limit
    EXPECT_EQ(g[w * 63], 80);        // lo = 90, hi = 150: 10 * 210 / 60 + 45
}

TEST(RollmixWideFrames, TheFrameWithMostFingerBlocksStays)
{
    const int w = 1024, h = 480;
    const StitchRoutines routines = ownStitchRoutines();
    Plane map(kMaxBlocks), work(kMaxBlocks);
    auto blocksOf = [&](const Plane& f) {
        return analyseFrameBlocks(f.data(), w, h, routines, map.data(), work.data());
    };
    // Finger rectangles of many sizes and their finger-block counts; pick one
    // to lead the roll and two with exactly 30 and 31 blocks fewer.
    auto rectOf = [](int wb, int hb) { return vz::Rect{20, 5, 20 + wb - 1, 5 + hb - 1}; };
    std::vector<std::array<int, 3>> sizes; // blocks, wb, hb
    for (int hb = 8; hb <= 40; ++hb)
        for (int wb = 8; wb <= 40; ++wb)
            sizes.push_back({blocksOf(stripedFrame(w, h, rectOf(wb, hb))), wb, hb});
    auto find = [&](int blocks) -> const std::array<int, 3>* {
        for (const auto& s : sizes)
            if (s[0] == blocks)
                return &s;
        return nullptr;
    };
    const std::array<int, 3>*best = nullptr, *less30 = nullptr, *less31 = nullptr;
    for (const auto& s : sizes) {
        less30 = find(s[0] - 30);
        less31 = find(s[0] - 31);
        if (less30 && less31) {
            best = &s;
            break;
        }
    }
    ASSERT_TRUE(best);
    const Plane bestFrame = stripedFrame(w, h, rectOf((*best)[1], (*best)[2]));
    const Plane frame30 = stripedFrame(w, h, rectOf((*less30)[1], (*less30)[2]));
    const Plane frame31 = stripedFrame(w, h, rectOf((*less31)[1], (*less31)[2]));

    BlockEngine e;
    ASSERT_TRUE(e.allocateMaps());
    Plane out(static_cast<std::size_t>(w) * h);
    ASSERT_TRUE(e.begin(out.data(), w, h));
    ASSERT_EQ(e.stitch(bestFrame.data(), routines), 1);
    const Plane kept = out;
    EXPECT_NE(kept, Plane(out.size(), 255)); // the frame is in the output
    EXPECT_EQ(e.bestScore(), (*best)[0]);
    EXPECT_EQ(e.stitch(frame31.data(), routines), 0);
    EXPECT_EQ(e.stitch(frame30.data(), routines), 1);
    EXPECT_EQ(out, kept);
}
