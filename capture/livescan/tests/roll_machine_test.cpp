// The roll machine against a scripted stitcher: what the preview shows and when the work
// image is written for sequences of finger and stitch results, frames that change size,
// and a reader racing the writer of the work image.
#include "capture/livescan/roll_machine.h"
#include "capture/livescan/tests/scripted_mosaic.h"
#include "capture/relay/gray_bmp.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace fs = std::filesystem;

namespace vz::capture {
namespace {

using testing::mosaicScript;
using Frame = std::vector<std::uint8_t>;

// Only the script and enhancementSwitch outlive a test, being process-wide, so SetUp and TearDown
// have to put them back; the rest is new with each fixture.
class RollMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mosaicScript() = {};
        // With the switch off, stitched greys come out as they went in, so tests can compare them
        // with plain numbers.
        enhancementSwitch = 0;
        table = testing::scriptedMosaic();
        machine.useMosaic(&table);
        machine.setActive(true);
    }
    void TearDown() override { enhancementSwitch = 1; }

    // The grey the whole frame holds, or -1 when it is not uniform.
    static int uniform(const Frame& f)
    {
        return std::all_of(f.begin(), f.end(), [&](std::uint8_t p) { return p == f[0]; }) ? f[0] : -1;
    }
    // The work image's pixels (rows top first), empty when there is none.
    Frame workPixels(int width, int height) const
    {
        const std::string bytes = test::readBytes(work);
        const std::size_t size = static_cast<std::size_t>(width) * height;
        // Pixels start at byte 1078, so a 256x360 image must be exactly 1078 + 92160 = 93238
        // bytes; a file of another size gives an empty result. The offsets count no row padding,
        // which holds for widths that are a multiple of four, as BMP pads rows to four bytes.
        if (bytes.size() != 1078 + size)
            return {};
        Frame rows(size);
        for (int r = 0; r < height; ++r)
            std::copy_n(bytes.begin() + 1078 + static_cast<long>(height - 1 - r) * width, width,
                        rows.begin() + static_cast<long>(r) * width);
        return rows;
    }

    // The order matters: members are built top down, so work needs dir and machine needs work.
    // They go in reverse, so the table whose address machine was given outlives it.
    test::TempFolder dir;
    fs::path work = dir / "Finger.bmp";
    MosaicTable table{};
    RollMachine machine{work};
};

struct Sequence {
    const char* name;
    std::deque<int> isFinger, doMosaic;
    int start;
    // Its length sets how many frames are sent, so written must have as many entries.
    std::vector<int> preview;   // per frame: the grey the preview shows
    std::vector<bool> written;  // per frame: whether the work image was written (with that grey)
    std::vector<std::string> calls;
};

class RollSequences : public RollMachineTest, public ::testing::WithParamInterface<Sequence> {};

// In RollUntilTheFingerLifts, frame 0 (grey 40) is a finger, starts the roll and is stitched;
// frame 1 (60) is stitched over it; frame 2 gets 0 from DoMosaic, which stops the roll, leaves 60
// on show and writes nothing; frame 3 finds the finger script used up and still shows 60.
TEST_P(RollSequences, PreviewAndWorkImageFollowTheStitcher)
{
    const Sequence& s = GetParam();
    mosaicScript().isFinger = s.isFinger;
    mosaicScript().doMosaic = s.doMosaic;
    mosaicScript().start = s.start;
    for (std::size_t i = 0; i < s.preview.size(); ++i) {
        // Removed before each frame, so that a file found afterwards was written by this frame.
        fs::remove(work);
        // The greys 40, 60, 80, 100 differ per frame, so the preview tells which frame was
        // stitched last.
        Frame frame(256 * 360, static_cast<std::uint8_t>(40 + 20 * i));
        machine.onFrame(frame.data(), 256, 360);
        EXPECT_EQ(uniform(frame), s.preview[i]) << "frame " << i;
        EXPECT_EQ(fs::exists(work), s.written[i]) << "frame " << i;
        if (s.written[i]) {
            EXPECT_EQ(uniform(workPixels(256, 360)), s.preview[i]) << "frame " << i;
        }
    }
    EXPECT_EQ(mosaicScript().calls, s.calls);
}

const char* const F = "MOSAIC_IsFinger";
const char* const S = "MOSAIC_Start 256x360";
const char* const D = "MOSAIC_DoMosaic";
const char* const E = "MOSAIC_Stop";

// In ANewPressStartsWhite the last frame starts a second roll: Start whitens the buffer,
// DoMosaic's -7 copies nothing and ends the roll, so 255 replaces the 40 left from the first.
INSTANTIATE_TEST_SUITE_P(
    Table, RollSequences,
    ::testing::Values(
        Sequence{"NoFingerKeepsThePreviewWhite", {0, 0, 0}, {}, 1, {255, 255, 255}, {0, 0, 0}, {F, F, F}},
        Sequence{"RollUntilTheFingerLifts", {1}, {1, 1, 0}, 1, {40, 60, 60, 60}, {1, 1, 0, 0},
                 {F, S, D, D, D, E, F}},
        Sequence{"OnlyOneIsAFinger", {-8, -102, 2, -1}, {}, 1, {255, 255, 255, 255}, {0, 0, 0, 0},
                 {F, F, F, F}},
        Sequence{"AFirstStitchRefusedEndsTheRollAtOnce", {1}, {-101}, 1, {255, 255}, {0, 0}, {F, S, D, E, F}},
        Sequence{"ANewPressStartsWhite", {1, 0, 1}, {1, 0, -7}, 1, {40, 40, 40, 255}, {1, 0, 0, 0},
                 {F, S, D, D, E, F, F, S, D, E}},
        Sequence{"AStartRefusedIsNoRoll", {1, 1}, {}, -1, {255, 255}, {0, 0}, {F, S, F, S}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RollMachineTest, WithoutAStitcherTheFramesStayRawAndNothingIsWritten)
{
    machine.setActive(false);
    machine.useMosaic(nullptr);
    machine.setActive(true);
    Frame frame(256 * 360, 77);
    machine.onFrame(frame.data(), 256, 360);
    EXPECT_EQ(uniform(frame), 77);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(mosaicScript().calls.empty());
}

TEST_F(RollMachineTest, InactiveMachineLeavesFramesAlone)
{
    machine.setActive(false);
    // A finger is scripted, so a machine that asked would start a roll; the empty call list shows
    // it did not even ask.
    mosaicScript().isFinger = {1};
    Frame frame(256 * 360, 77);
    machine.onFrame(frame.data(), 256, 360);
    EXPECT_EQ(uniform(frame), 77);
    EXPECT_TRUE(mosaicScript().calls.empty());
}

TEST_F(RollMachineTest, EnhancementShowsAndWritesTheCurve)
{
    for (int on : {0, 1}) {
        enhancementSwitch = on;
        mosaicScript().isFinger = {1};
        mosaicScript().doMosaic = {1};
        Frame frame(256 * 360);
        // 7 is odd, so i * 7 modulo 256 runs through all 256 greys before repeating, and the curve
        // is checked for each of them.
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::uint8_t>(i * 7);
        Frame expected = frame;
        if (on)
            std::transform(expected.begin(), expected.end(), expected.begin(), enhanceGrey);
        machine.onFrame(frame.data(), 256, 360);
        EXPECT_EQ(frame, expected) << "preview, switch " << on;
        EXPECT_EQ(workPixels(256, 360), expected) << "work image, switch " << on;
        // The one scripted DoMosaic answer is spent, so this call gets 0; without it the second
        // pass would carry on the same roll.
        machine.onFrame(frame.data(), 256, 360);  // the finger lifts: the roll ends
        ASSERT_FALSE(machine.rolling());
    }
}

TEST_F(RollMachineTest, TheRollBufferFollowsTheFrameSize)
{
    // A roll going on when a larger frame comes: the stitcher stops before its output goes.
    mosaicScript().isFinger = {1, 1, 1};
    mosaicScript().doMosaic = {1, 1, 1, 1, 1};
    // The step from 256x360 to 640x640 must give Stop, IsFinger, Start and DoMosaic on one frame:
    // the old roll ends and the same frame begins the next. Hence three finger answers and five
    // stitch answers.
    struct Size { int w, h; } sizes[] = {{256, 360}, {256, 360}, {640, 640}, {640, 640}, {320, 480}};
    for (const Size& s : sizes) {
        Frame frame(static_cast<std::size_t>(s.w) * s.h, 90);
        machine.onFrame(frame.data(), s.w, s.h);
        EXPECT_EQ(uniform(frame), 90) << s.w << "x" << s.h;
        EXPECT_EQ(workPixels(s.w, s.h).size(), frame.size()) << s.w << "x" << s.h;
    }
    std::vector<std::string> expected = {F, "MOSAIC_Start 256x360", D, D, E, F, "MOSAIC_Start 640x640", D, D,
                                         E, F, "MOSAIC_Start 320x480", D};
    EXPECT_EQ(mosaicScript().calls, expected);
    // A smaller frame: the buffer shrinks with it, white until the next finger.
    Frame small(128 * 64, 90);
    machine.onFrame(small.data(), 128, 64);
    EXPECT_EQ(uniform(small), 255);
    machine.setActive(false);
    machine.release();
    // Both come from the small frame: E for the size change, F answered with 0. The release adds
    // nothing, as no roll is running by then.
    expected.insert(expected.end(), {E, F});
    EXPECT_EQ(mosaicScript().calls, expected);
}

TEST_F(RollMachineTest, ReleaseEndsARollAndAfterwardsNothingHappens)
{
    mosaicScript().isFinger = {1};
    // One answer is left over, so it is release and not the script that ends the roll.
    mosaicScript().doMosaic = {1, 1};
    Frame frame(256 * 360, 90);
    machine.onFrame(frame.data(), 256, 360);
    machine.setActive(false);
    machine.release();
    const std::vector<std::string> expected = {F, S, D, E};
    EXPECT_EQ(mosaicScript().calls, expected);
    Frame later(256 * 360, 33);
    machine.onFrame(later.data(), 256, 360);
    EXPECT_EQ(uniform(later), 33);
}

TEST_F(RollMachineTest, AReaderRacingTheWriterTakesWholeFilesOnly)
{
    constexpr int kWidth = 200, kHeight = 100, kFrames = 400;
    mosaicScript().isFinger = {1};
    // As many positive answers as frames keep one roll going throughout, so each frame is
    // stitched.
    mosaicScript().doMosaic = std::deque<int>(kFrames, 1);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kFrames; ++i) {
            // Greys run from 1 to 250 and start again, so neighbouring frames always differ and a
            // file mixing two of them is not uniform.
            Frame frame(kWidth * kHeight, static_cast<std::uint8_t>(1 + i % 250));
            machine.onFrame(frame.data(), kWidth, kHeight);
        }
        done = true;
    });
    int whole = 0, torn = 0;
    while (!done.load()) {
        const std::string bytes = test::readBytes(work);
        if (bytes.empty())
            continue;
        const bool complete = bytes.size() == 1078 + kWidth * kHeight &&
                              std::all_of(bytes.begin() + 1078, bytes.end(), [&](char c) { return c == bytes[1078]; });
        ++(complete ? whole : torn);
    }
    // The machine and the script belong to the writer until this join; the main thread touches
    // them again only afterwards.
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(whole, 0);
    machine.setActive(false);
    machine.release();
}

} // namespace
} // namespace vz::capture
