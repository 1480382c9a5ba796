// The capture without a window, driven through the fake sensor library and rollcam.
#include "capture/sensor/sensor_capture.h"
#include "capture/sensor/tests/capture_recorder.h"
#include "capture/sensor/tests/fake_sensor.h"
#include "capture/sensor/work_frame.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/sample_prints.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <numeric>
#include <string>

namespace vz::capture {
namespace {

using State = SensorCapture::State;
using testing::blankRaw;
using testing::CaptureRecorder;
using testing::FakeSensor;
using testing::rawFromWork;
using testing::ridgeWork;

const QString kOpenFailed = QStringLiteral(
    "打开指纹仪失败！这种情况有3个可能原因：\n1、没有USB连接线插好；\n2、设置中指纹仪型号选择错了；\n"
    "3、Windows系统中还没有装指纹仪对应的驱动程序；\n请先尝试排查故障。如果仍然不能排除，请再联系客服。");

// The pixels of a grey BMP work image, top row first.
std::vector<std::uint8_t> workImagePixels(const std::filesystem::path& file)
{
    const std::string bytes = test::readBytes(file);
    // An 8-bit BMP has 14 + 40 + 256 * 4 = 1078 bytes of headers and palette before its pixels.
    // Any other file size gives an empty vector, so callers check the size before they index into
    // the result.
    if (bytes.size() != 1078 + kWorkBytes)
        return {};
    std::vector<std::uint8_t> pixels(kWorkBytes);
    for (int y = 0; y < kWorkHeight; ++y)
        for (int x = 0; x < kWorkWidth; ++x)
            pixels[std::size_t(y) * kWorkWidth + x] =
                std::uint8_t(bytes[1078 + std::size_t(kWorkHeight - 1 - y) * kWorkWidth + x]);
    return pixels;
}

// A test's own SensorCapture is a local of the test body, so it is gone before the recorder, the
// fake and the folder it uses are destroyed.
class SensorCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fake.loaded()) << "libogf.so (the fake) not beside the test"; }

    std::filesystem::path workImage() const { return folder / "Finger.bmp"; }

    test::TempFolder folder;
    FakeSensor fake;
    CaptureRecorder recorder;
    vz::testing::RecordingUiServices ui;
};

TEST(WorkFrame, CutsRowsSixtyToThreeNinetyNineMirroredAndInverted)
{
    std::vector<std::uint8_t> raw(kRawBytes, 0);
    // Mirroring sends raw column 0 to work column 639, and inverting turns 10 into 245. The other
    // corner goes from row 399, column 639 to row 339, column 0, and 20 becomes 235.
    raw[std::size_t(60) * kRawWidth + 0] = 10;      // first kept row, left edge
    raw[std::size_t(399) * kRawWidth + 639] = 20;   // last kept row, right edge
    raw[std::size_t(59) * kRawWidth + 5] = 30;      // dropped rows
    raw[std::size_t(400) * kRawWidth + 5] = 30;
    std::vector<std::uint8_t> work(kWorkBytes, 0);
    toWorkFrame(raw.data(), work.data());
    EXPECT_EQ(work[639], 245);
    EXPECT_EQ(work[std::size_t(339) * kWorkWidth + 0], 235);
    // The rest of the raw frame is 0 and becomes 255. If row 59 or 400 slipped into the cut, its
    // 30 would show as a 225 and lower this count.
    const auto white = std::count(work.begin(), work.end(), std::uint8_t(255));
    EXPECT_EQ(white, static_cast<long>(kWorkBytes) - 2);
}

TEST_F(SensorCaptureTest, MissingLibraryShowsTheOpenFailureAndCapturesNothing)
{
    setSensorLibraryFileForTesting("libogf-not-installed.so");
    {
        SensorCapture capture(workImage(), 90, &recorder);
        EXPECT_FALSE(capture.open());
        // Starting after a failed open must change nothing: the state stays Unavailable and no
        // second message appears.
        capture.start();
        EXPECT_EQ(capture.state(), State::Unavailable);
    }
    setSensorLibraryFileForTesting("");
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, kOpenFailed);
    EXPECT_EQ(ui.calls[0].caption, QStringLiteral("Vidazo"));
    // The fake is loaded and would open, so an empty trace shows that the capture never reached
    // it.
    EXPECT_EQ(fake.trace(), "");
    // Nothing here calls close(); Closed is reported as the capture is destroyed, which is why it
    // lives in an inner scope.
    EXPECT_EQ(recorder.states(), (std::vector<State>{State::Unavailable, State::Closed}));
}

TEST_F(SensorCaptureTest, SensorThatDoesNotOpenShowsTheOpenFailure)
{
    // Resets the same library the fixture's fake uses, this time with an OGF_Open that fails.
    FakeSensor noDevice(false);
    {
        SensorCapture capture(workImage(), 90, &recorder);
        EXPECT_FALSE(capture.open());
        capture.start();
    }
    EXPECT_EQ(ui.messages(), QStringList{kOpenFailed});
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].caption, QStringLiteral("Vidazo"));
    // The handle from the create call is still destroyed, but a sensor that never opened gets no
    // gain, exposure or close.
    EXPECT_EQ(noDevice.trace(), "create open(0,1,0,0) destroy");
    EXPECT_EQ(noDevice.framesRead(), 0);
}

// The whole road of one finger: waiting, a roll stitched until the finger lifts, the next
// wait, and closing; the work image holds the last stitch.
TEST_F(SensorCaptureTest, CaptureRunsWaitStitchWaitAndClosesInOrder)
{
    fake.queue(blankRaw(), 3);
    fake.queue(rawFromWork(ridgeWork(100, 260)), 1);   // seen by the finger test
    // Five frames with left edges 100, 130, 160, 190 and 220, each 160 columns wide, so the last
    // one ends at column 380. They give the five results of 1 below, and the blank frame after
    // them gives the 0.
    for (int left = 100; left <= 220; left += 30)
        fake.queue(rawFromWork(ridgeWork(left, left + 160)), 1);
    fake.queue(blankRaw(), 1);                         // finger lifted: the roll ends
    {
        SensorCapture capture(workImage(), 77, &recorder);
        ASSERT_TRUE(capture.open());
        capture.start();
        // The first wait comes before the roll and the second after it, so by now the roll has
        // ended and its results are complete.
        ASSERT_TRUE(recorder.waitForState(State::WaitingForFinger, 2));
        EXPECT_EQ(recorder.results(), (std::vector<int>{1, 1, 1, 1, 1, 0}));
        EXPECT_EQ(recorder.writes(), std::vector<bool>(6, true));

        const std::vector<std::uint8_t> stitched = workImagePixels(workImage());
        ASSERT_EQ(stitched.size(), kWorkBytes);
        // Columns 100..379 were rolled; the rest of the print stays white.
        const std::vector<std::uint8_t> expected = ridgeWork(100, 380);
        EXPECT_EQ(stitched[std::size_t(150) * kWorkWidth + 50], 255);
        EXPECT_EQ(stitched[std::size_t(150) * kWorkWidth + 500], 255);
        // Ten columns at either edge of the rolled area are left out. Of the 260 x 260 = 67600
        // pixels compared, fewer than 676 may differ by more than 2 grey levels.
        int differing = 0;
        for (int y = 40; y < 300; ++y)
            for (int x = 110; x < 370; ++x)
                differing += std::abs(stitched[std::size_t(y) * kWorkWidth + x] -
                                      expected[std::size_t(y) * kWorkWidth + x]) > 2;
        EXPECT_LT(differing, 260 * 260 / 100);
        capture.close();
        // Closing removes the work image, so the stitched pixels had to be read before it.
        EXPECT_FALSE(std::filesystem::exists(workImage()));
    }
    const std::vector<State> states = recorder.states();
    ASSERT_GE(states.size(), 6u);
    EXPECT_EQ(std::vector<State>(states.begin(), states.begin() + 4),
              (std::vector<State>{State::Opened, State::WaitingForFinger, State::Stitching,
                                  State::WaitingForFinger}));
    EXPECT_EQ(std::vector<State>(states.end() - 2, states.end()),
              (std::vector<State>{State::Closing, State::Closed}));
    EXPECT_EQ(fake.trace(), "create open(0,1,0,0) gain(35) exposure(77) close destroy");
    EXPECT_TRUE(ui.calls.empty());
}

// The sample set's print rolled across the glass as a moving contact strip: the stitched
// image gives back the print over the rolled columns.
TEST_F(SensorCaptureTest, SamplePrintRolledAsAMovingStripComesBackWhole)
{
    const auto print = test::samplePrint(101, 1);
    if (!print)
        GTEST_SKIP() << "sample prints not present";
    ASSERT_GE(print->height, kWorkHeight);
    // Centres the print across the work frame and cuts its middle rows. A print 400 wide would
    // start at column 120 of 640.
    const int left = (kWorkWidth - print->width) / 2;
    const int top = (print->height - kWorkHeight) / 2;
    std::vector<std::uint8_t> whole(kWorkBytes, 255);
    for (int y = 0; y < kWorkHeight; ++y)
        for (int x = 0; x < print->width; ++x)
            whole[std::size_t(y) * kWorkWidth + left + x] =
                print->pixels[std::size_t(y + top) * print->width + x];
    // Gives the raw frame of a finger that touches the glass only in columns [from, to); the rest
    // of the work frame is white.
    const auto strip = [&](int from, int to) {
        std::vector<std::uint8_t> work(kWorkBytes, 255);
        for (int y = 0; y < kWorkHeight; ++y)
            for (int x = from; x < to; ++x)
                work[std::size_t(y) * kWorkWidth + x] = whole[std::size_t(y) * kWorkWidth + x];
        return rawFromWork(work);
    };
    // With a print 400 wide the strips are 200 wide and roll over columns 160 to 480 in steps of
    // 12. That makes 11 strips: one for the finger test and ten to stitch.
    const int stripWidth = print->width / 2;
    const int rolledFrom = left + 40, rolledTo = left + print->width - 40;
    fake.queue(blankRaw(), 2);
    for (int from = rolledFrom; from + stripWidth <= rolledTo; from += 12)
        fake.queue(strip(from, from + stripWidth), 1);
    fake.queue(blankRaw(), 1);

    SensorCapture capture(workImage(), 90, &recorder);
    ASSERT_TRUE(capture.open());
    capture.start();
    ASSERT_TRUE(recorder.waitForState(State::WaitingForFinger, 2));
    const std::vector<int> results = recorder.results();
    ASSERT_GE(results.size(), 5u);
    EXPECT_EQ(results.back(), 0);
    // Each stitch but the last reports 1; a 0 in the middle would mean that the roll had ended
    // early.
    EXPECT_EQ(std::count(results.begin(), results.end(), 1), static_cast<long>(results.size()) - 1);

    const std::vector<std::uint8_t> stitched = workImagePixels(workImage());
    ASSERT_EQ(stitched.size(), kWorkBytes);
    // The finger test uses up the first strip, so stitching starts 12 columns in, and the last
    // strip can end up to 11 columns short of rolledTo. The margin of 20 keeps both edges out of
    // the average.
    long total = 0, count = 0;
    for (int y = 20; y < kWorkHeight - 20; ++y)
        for (int x = rolledFrom + 20; x < rolledTo - 20; ++x, ++count)
            total += std::abs(stitched[std::size_t(y) * kWorkWidth + x] -
                              whole[std::size_t(y) * kWorkWidth + x]);
    EXPECT_LT(static_cast<double>(total) / count, 3.0);
}

// The reader of an ended roll may have filled the slot once more; the next roll begins
// with a frame read after its own finger was seen, not with that one.
TEST_F(SensorCaptureTest, NextRollStitchesOnlyFramesOfItsOwn)
{
    // Each roll gives 1, 1, 0: two stitched frames, then the first blank one. The other two blanks
    // are there to be read after the end; if one were carried into the next roll, that roll would
    // begin with a 0.
    for (int roll = 0; roll < 3; ++roll) {
        fake.queue(rawFromWork(ridgeWork(100, 300)), 1);   // the finger test
        fake.queue(rawFromWork(ridgeWork(110, 310)), 2);
        fake.queue(blankRaw(), 3);                         // lifted, and read on
    }
    SensorCapture capture(workImage(), 90, &recorder);
    ASSERT_TRUE(capture.open());
    capture.start();
    // One wait before the first roll and one after each of the three.
    ASSERT_TRUE(recorder.waitForState(State::WaitingForFinger, 4));
    EXPECT_EQ(recorder.results(), (std::vector<int>{1, 1, 0, 1, 1, 0, 1, 1, 0}));
}

TEST_F(SensorCaptureTest, RollWhoseFirstStitchEndsItStillWritesOneWorkImage)
{
    // The finger test takes this only ridge frame, so the first frame to be stitched is already
    // the blank one.
    fake.queue(rawFromWork(ridgeWork(100, 300)), 1);
    fake.queue(blankRaw(), 1);
    SensorCapture capture(workImage(), 90, &recorder);
    ASSERT_TRUE(capture.open());
    capture.start();
    ASSERT_TRUE(recorder.waitForState(State::WaitingForFinger, 2));
    EXPECT_EQ(recorder.results(), std::vector<int>{0});
    const std::vector<std::uint8_t> stitched = workImagePixels(workImage());
    ASSERT_EQ(stitched.size(), kWorkBytes);
    // All white: the frame that showed the finger is not itself part of the print.
    EXPECT_EQ(std::count(stitched.begin(), stitched.end(), std::uint8_t(255)),
              static_cast<long>(kWorkBytes));
}

TEST_F(SensorCaptureTest, FingerOnlyInTheDroppedRowsNeverStartsARoll)
{
    std::vector<std::uint8_t> raw = blankRaw();
    for (int y = 0; y < kRawHeight; ++y) {
        // The pattern fills only raw rows 0 to 59 and 400 to 479. Its values 215 and 25 are the
        // inverted 40 and 230 of ridgeWork, so in the kept rows the same pattern would look like a
        // finger.
        if (y >= kFirstRawRow && y < kFirstRawRow + kWorkHeight)
            continue;
        for (int x = 0; x < kRawWidth; ++x)
            raw[std::size_t(y) * kRawWidth + x] = (x / 3 + y / 5) % 3 == 0 ? 215 : 25;
    }
    fake.queue(raw, 20);
    SensorCapture capture(workImage(), 90, &recorder);
    ASSERT_TRUE(capture.open());
    capture.start();
    // All 20 frames have to be read before the close, or the empty results would prove nothing.
    ASSERT_TRUE(fake.waitQueueRead());
    capture.close();
    EXPECT_TRUE(recorder.results().empty());
    EXPECT_EQ(recorder.states(), (std::vector<State>{State::Opened, State::WaitingForFinger,
                                                     State::Closing, State::Closed}));
}

// Frames of any other size are dropped before anything is cut from them, whether they
// would fit the raw buffer or not; the capture goes on with the next good frame.
TEST_F(SensorCaptureTest, FramesOfAnotherSizeAreRefused)
{
    // The sizes cover a frame far too large, a small one, one row too few and one column too many.
    // 480 x 640 has the same 307200 bytes as a good frame, so only a check of both width and
    // height refuses it.
    const std::pair<int, int> sizes[] = {{5000, 5000}, {320, 240}, {640, 479}, {641, 480}, {480, 640}};
    for (const auto& [width, height] : sizes)
        fake.queueSized(width, height, 2);
    fake.queue(rawFromWork(ridgeWork(100, 300)), 1);
    // These arrive between the finger test and the first stitch, so a roll that is under way has
    // to drop them too.
    for (const auto& [width, height] : sizes)
        fake.queueSized(width, height, 1);
    fake.queue(rawFromWork(ridgeWork(120, 320)), 1);
    fake.queue(blankRaw(), 1);

    SensorCapture capture(workImage(), 90, &recorder);
    ASSERT_TRUE(capture.open());
    capture.start();
    ASSERT_TRUE(recorder.waitForState(State::WaitingForFinger, 2));
    // Five sizes, twice before the finger and once after it: 5 * 2 + 5 = 15.
    EXPECT_EQ(capture.refusedFrames(), 15);
    EXPECT_EQ(recorder.results(), (std::vector<int>{1, 0}));
}

// Cancel while the sensor holds a read: closing waits for that read to come back, and the
// sensor is closed and freed only after it has.
class BlockedRead : public SensorCaptureTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BlockedRead, CloseWaitsForTheReadThenClosesTheSensor)
{
    // The idle frame never runs out, so with ridges in it the roll cannot end by itself, and the
    // close meets it still stitching. Otherwise the blank idle frame keeps the capture waiting for
    // a finger.
    const bool duringRoll = GetParam();
    if (duringRoll)
        fake.setIdle(rawFromWork(ridgeWork(100, 300)));   // the finger stays on the glass
    SensorCapture capture(workImage(), 90, &recorder);
    ASSERT_TRUE(capture.open());
    capture.start();
    if (duringRoll)
        ASSERT_TRUE(recorder.waitForResults(2));
    else
        ASSERT_TRUE(recorder.waitForState(State::WaitingForFinger));
    fake.hold(true);
    // Without this the close could come between two reads and would have no held read to wait for.
    ASSERT_TRUE(fake.waitBlocked());

    // Closing blocks until the read returns, so it runs on a thread of its own while this one
    // checks and then lifts the hold.
    auto closed = std::async(std::launch::async, [&] { capture.close(); });
    ASSERT_TRUE(recorder.waitForState(State::Closing));
    // Bounded look: closing must still be waiting for the held read.
    EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(fake.trace().find("close"), std::string::npos);
    fake.hold(false);
    closed.get();
    EXPECT_EQ(capture.state(), State::Closed);
    const std::string trace = fake.trace();
    EXPECT_EQ(trace.find("FAULT"), std::string::npos) << trace;
    // "close destroy" is 13 characters long, so this compares the end of the trace and with it the
    // order of the two calls.
    EXPECT_EQ(trace.substr(trace.size() - 13), "close destroy");
}

INSTANTIATE_TEST_SUITE_P(WaitingAndStitching, BlockedRead, ::testing::Values(false, true));

TEST_F(SensorCaptureTest, CloseWhileWaitingForTheFirstFingerEndsTheWait)
{
    // Nothing is queued, so the blank idle frame plays on and only close() can end the wait.
    SensorCapture capture(workImage(), 90, &recorder);
    ASSERT_TRUE(capture.open());
    capture.start();
    ASSERT_TRUE(recorder.waitForState(State::WaitingForFinger));
    capture.close();
    EXPECT_EQ(capture.state(), State::Closed);
    EXPECT_EQ(fake.trace(), "create open(0,1,0,0) gain(35) exposure(90) close destroy");
}

} // namespace
} // namespace vz::capture
