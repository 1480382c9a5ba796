// The capture without its window: opening the scanner and its failure messages, the
// save of each finger where the main window expects it, the walk after a save, and
// ending while the library's thread is busy.
#include "capture/multifinger/multifinger_capture.h"

#include "app/core/record_files.h"
#include "capture/relay/gray_bmp.h"
#include "capture/multifinger/tests/fixtures.h"

#include <fstream>

namespace vz::capture::testing {
namespace {

namespace fs = std::filesystem;

// Frames, names and files are appended, so back() is the newest and the size counts the calls. The
// switches and finger marks keep only their last value. current starts at -1, which is no finger's
// index, so a test can tell that no marks were shown yet.
class RecordingView : public MultiFingerView {
public:
    std::vector<GreyFrame> liveFrames;
    bool nextEnabled = false;
    bool restartEnabled = false;
    QStringList names;
    std::vector<fs::path> storedFiles;
    std::vector<GreyFrame> storedFrames;
    std::array<bool, kFingerCount> captured{};
    int current = -1;

    void showLiveFrame(const GreyFrame& frame) override { liveFrames.push_back(frame); }
    void setNextEnabled(bool enabled) override { nextEnabled = enabled; }
    void showFingerName(const QString& name) override { names << name; }
    void showStoredFile(const fs::path& file) override { storedFiles.push_back(file); }
    void showStoredFrame(const GreyFrame& frame) override { storedFrames.push_back(frame); }
    void showFingerMarks(const std::array<bool, kFingerCount>& c, int cur) override
    {
        captured = c;
        current = cur;
    }
    void setRestartEnabled(bool enabled) override { restartEnabled = enabled; }
};

class MultiFingerCaptureTest : public CaptureFolders {
protected:
    // Ticks until `done` holds (bounded).
    template <class Done>
    bool tickUntil(MultiFingerCapture& capture, Done done)
    {
        // Each round handles what has arrived, then waits briefly for one more event than has been
        // delivered so far. The wait may run out when the script is exhausted; its result is
        // ignored and the next round ticks again. Checking done() between the two avoids a
        // pointless wait after the last step.
        for (int i = 0; i < 500 && !done(); ++i) {
            capture.tick();
            if (!done())
                fake.waitDelivered(fake.delivered() + 1, 10);
        }
        // Asked again after the loop, so a state reached in the last round still counts and
        // running out of rounds returns false.
        return done();
    }

    // Scripts one acquisition and ticks until its final image waits for ">>".
    bool acquire(MultiFingerCapture& capture, int width, int height, std::uint8_t value)
    {
        // The capture must be open already, since the condition dereferences machine() unchecked.
        // The script is queued before the ticks that start the acquisition and work through its
        // events.
        fake.queueAcquisition(width, height, value);
        return tickUntil(capture, [&] { return capture.machine()->finished(); });
    }

    // Two bytes are enough, because the walk counts a finger as captured when its file exists. The
    // stream is a temporary, so the file is closed by the end of the statement.
    void touch(int finger) { std::ofstream(work / FingerWalk::imageName(finger)) << "BM"; }

    // A fixture member, so it outlives the captures, which are locals of the test bodies and refer
    // to it.
    RecordingView view;
};

const QString kOpenFailed = QStringLiteral(
    "打开指纹仪失败！这种情况有3个可能原因：\n1、没有USB连接线插好；\n2、设置中指纹仪型号选择错了；\n"
    "3、Windows系统中还没有装指纹仪对应的驱动程序；\n请先尝试排查故障。如果仍然不能排除，请再联系客服。");

// One way for open() to fail: the library to load, the number of attached devices, the call that
// is to fail (null for none) and the text the user must see.
struct OpenFailure {
    const char* name;
    const char* library;
    int devices;
    const char* failing;
    QString message;
};

// The base fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class MultiFingerOpenFailures : public MultiFingerCaptureTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(MultiFingerOpenFailures, ShowTheirMessageAndLeaveTheDeviceClosed)
{
    const OpenFailure& c = GetParam();
    fake.setDeviceCount(c.devices);
    if (c.failing)
        fake.queueResult(c.failing, 5);
    MultiFingerSetup s = setup();
    s.libraryFile = c.library;
    MultiFingerCapture capture(s, view);
    EXPECT_FALSE(capture.open());
    EXPECT_FALSE(capture.deviceOpen());
    // Exactly one message: a failure must not be reported again by a later stage of opening.
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, c.message);
    EXPECT_EQ(ui.calls[0].caption, QStringLiteral("Vidazo"));
    EXPECT_FALSE(view.restartEnabled);
    // The dialog stays without capture: ticks show the finger and nothing else.
    capture.tick();
    // Restart and save must tolerate a capture that has no open device. Save answers Continue,
    // which keeps the dialog up, and the single name below shows that neither call announced the
    // finger again.
    capture.restartFinger();
    EXPECT_EQ(capture.saveAndNext(), StepResult::Continue);
    EXPECT_EQ(view.names, QStringList{QStringLiteral("左手拇指")});
    EXPECT_EQ(fake.callCount("StartAcquisition"), 0);
}

// The first three cases share the general message; only a failing OpenDevice has its own. The last
// argument names each case, and the test library accepts only letters, digits and underscores
// there.
INSTANTIATE_TEST_SUITE_P(
    Opening, MultiFingerOpenFailures,
    ::testing::Values(OpenFailure{"MissingLibrary", "libgbmsapi-absent.so", 1, nullptr, kOpenFailed},
                      OpenFailure{"NoScanner", kGbmsLibraryFile, 0, nullptr, kOpenFailed},
                      OpenFailure{"EnumerationFails", kGbmsLibraryFile, 1, "GetAttachedDeviceList", kOpenFailed},
                      OpenFailure{"OpenFails", kGbmsLibraryFile, 1, "OpenDevice",
                                  QStringLiteral("不能启用指纹仪！")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiFingerCaptureTest, OpensTheFirstScannerAndStartsTheFinger)
{
    // With three devices attached, the log must show the first one, SN0. Position 6 is the right
    // index finger, whose position code is 12, hence the 12 in the StartAcquisition line.
    fake.setDeviceCount(3);
    MultiFingerCapture capture(setup(6), view);
    ASSERT_TRUE(capture.open());
    EXPECT_TRUE(view.restartEnabled);
    EXPECT_TRUE(ui.calls.empty());
    capture.tick();
    EXPECT_EQ(view.names, QStringList{QStringLiteral("右手食指")});
    EXPECT_EQ(view.current, 6);
    // The newline is part of the match, so a longer serial number beginning with SN0 would not
    // pass.
    EXPECT_NE(fake.calls().find("OpenDevice SN0\n"), std::string::npos);
    EXPECT_NE(fake.calls().find("StartAcquisition 12 0 2"), std::string::npos);
}

TEST_F(MultiFingerCaptureTest, ConstructionClearsTheEnhancementSwitch)
{
    // The switch is a global that outlives a capture, so it is set to 1 first to prove that the
    // constructor alone clears it, without open().
    enhancementSwitch = 1;
    MultiFingerCapture capture(setup(), view);
    EXPECT_EQ(enhancementSwitch.load(), 0);
}

TEST_F(MultiFingerCaptureTest, SaveWritesTheImageWhereTheMainWindowExpectsItAndMovesOn)
{
    MultiFingerCapture capture(setup(), view);
    ASSERT_TRUE(capture.open());
    ASSERT_TRUE(acquire(capture, 300, 400, 77));
    EXPECT_TRUE(view.nextEnabled);
    EXPECT_EQ(capture.saveAndNext(), StepResult::Continue);

    const fs::path workImage = work / "左手拇指_a.bmp";
    const fs::path recordImage = record / "左手拇指_a.bmp";
    ASSERT_TRUE(fs::exists(workImage));
    const std::string bmp = vz::test::readBytes(workImage);
    // A BMP with 8 bits per pixel has 14 + 40 header bytes and a palette of 256 x 4 = 1024, so
    // pixels start at 1078. Rows are padded to a multiple of 4 bytes; 300 already is one, so 300 x
    // 400 adds exactly 120000, for 121078 in all. The assertion also guards the indexing below.
    ASSERT_EQ(bmp.size(), 1078u + 300u * 400u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bmp[1078]), 77);     // stored as scanned, no tone curve
    EXPECT_EQ(static_cast<unsigned char>(bmp.back()), 77);
    // The record holds the scrambled copy, as the main window's own copies do.
    const std::string scrambled = vz::test::readBytes(recordImage);
    ASSERT_EQ(scrambled.size(), bmp.size());
    // Samples 122 bytes, from index 0 to 120637: the first two fall in the header and palette, the
    // others in the pixels. The unsigned casts matter where char is signed, as bytes of 128 and
    // above would otherwise compare as negative numbers.
    for (std::size_t i = 0; i < bmp.size(); i += 997)
        EXPECT_EQ(static_cast<unsigned char>(scrambled[i]), static_cast<unsigned char>(bmp[i]) ^ app::kScrambleByte);
    // No temporary file is left behind.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(work)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);

    // The saved frame goes to the view before the walk's result is checked: finger 0 is marked,
    // finger 1 is current, and the next button is off again until finger 1 has a final image.
    EXPECT_EQ(view.storedFrames.back().pixels.front(), 77);
    EXPECT_EQ(capture.walk().current(), 1);
    EXPECT_EQ(view.names.back(), QStringLiteral("左手食指"));
    EXPECT_TRUE(view.captured[0]);
    EXPECT_EQ(view.current, 1);
    EXPECT_FALSE(view.nextEnabled);
    // Saving only moves the walk; the acquisition for the left index finger, code 17, is looked
    // for after a tick.
    capture.tick();
    EXPECT_NE(fake.calls().find("StartAcquisition 17 0 2"), std::string::npos);
}

TEST_F(MultiFingerCaptureTest, SavingTwiceSavesOnce)
{
    MultiFingerCapture capture(setup(), view);
    ASSERT_TRUE(capture.open());
    ASSERT_TRUE(acquire(capture, 100, 100, 50));
    capture.saveAndNext();
    // By now the current finger is 1, which has no final image, so this call must neither write a
    // file nor move the walk on to 2.
    capture.saveAndNext();
    EXPECT_TRUE(fs::exists(work / "左手拇指_a.bmp"));
    EXPECT_FALSE(fs::exists(work / "左手食指_a.bmp"));
    EXPECT_EQ(capture.walk().current(), 1);
}

TEST_F(MultiFingerCaptureTest, NothingIsSavedBeforeTheFinalImage)
{
    MultiFingerCapture capture(setup(), view);
    ASSERT_TRUE(capture.open());
    // Starts the acquisition, but no events are queued, so no final image can arrive.
    capture.tick();
    EXPECT_EQ(capture.saveAndNext(), StepResult::Continue);
    EXPECT_FALSE(fs::exists(work / "左手拇指_a.bmp"));
}

TEST_F(MultiFingerCaptureTest, SaveWalksPastTheRightLittleFingerToTheFirstOneMissing)
{
    // Leaves 2, 3 and 4 without an image, plus 9, which is saved here. From 9 the walk wraps to 0,
    // skips 0 and 1, and stops at 2.
    for (int finger : {0, 1, 5, 6, 7, 8})
        touch(finger);
    MultiFingerCapture capture(setup(9), view);
    ASSERT_TRUE(capture.open());
    ASSERT_TRUE(acquire(capture, 100, 100, 50));
    EXPECT_EQ(capture.saveAndNext(), StepResult::Continue);
    EXPECT_EQ(capture.walk().current(), 2);
    EXPECT_EQ(view.names.back(), QStringLiteral("左手中指"));
}

TEST_F(MultiFingerCaptureTest, SaveClosesWhenAllTenAreDone)
{
    // Only finger 4 is missing, so its own save completes the set and leaves the walk nowhere to
    // go.
    for (int finger = 0; finger < kFingerCount; ++finger)
        if (finger != 4)
            touch(finger);
    MultiFingerCapture capture(setup(4), view);
    ASSERT_TRUE(capture.open());
    ASSERT_TRUE(acquire(capture, 100, 100, 50));
    EXPECT_EQ(capture.saveAndNext(), StepResult::Close);
    EXPECT_TRUE(fs::exists(record / "左手小指_a.bmp"));
}

TEST_F(MultiFingerCaptureTest, SavingAFingerAgainWithAllTenPresentCloses)
{
    for (int finger = 0; finger < kFingerCount; ++finger)
        touch(finger);
    MultiFingerCapture capture(setup(7), view);
    ASSERT_TRUE(capture.open());
    capture.tick();
    // A finger that already has an image shows that file on the first tick, before anything new is
    // captured.
    EXPECT_EQ(view.storedFiles.back(), work / "右手中指_a.bmp");
    ASSERT_TRUE(acquire(capture, 100, 100, 50));
    EXPECT_EQ(capture.saveAndNext(), StepResult::Close);
}

// A work image that cannot be written, or a copy into the record that fails.
class MultiFingerSaveFailures : public MultiFingerCaptureTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MultiFingerSaveFailures, ShowTheirMessageAndStayOnTheFinger)
{
    // True sends the work folder to a path that does not exist, false the record folder; the other
    // one stays usable.
    MultiFingerSetup s = setup();
    (GetParam() ? s.workFolder : s.recordFolder) = home.path() / "no such folder";
    MultiFingerCapture capture(s, view);
    ASSERT_TRUE(capture.open());
    ASSERT_TRUE(acquire(capture, 100, 100, 50));
    EXPECT_EQ(capture.saveAndNext(), StepResult::Continue);
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text, QStringLiteral("保存失败！"));
    EXPECT_EQ(ui.calls[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(ui.calls[0].icon, MessageIcon::Error);
    // The walk stays on finger 0 with the next button on, so the user can try the save again with
    // the image already taken.
    EXPECT_EQ(capture.walk().current(), 0);
    EXPECT_TRUE(view.nextEnabled);
    // This is the fixture's record folder, which must stay empty in both cases: a failed work
    // image is not copied, and a failed copy was aimed elsewhere.
    EXPECT_FALSE(fs::exists(record / "左手拇指_a.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Saving, MultiFingerSaveFailures, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "WorkFolder" : "RecordFolder"; });

TEST_F(MultiFingerCaptureTest, AFingerButtonSelectsThatFingerWithoutSkipping)
{
    // Finger 3 already has an image. The walk after a save would pass over it, but a direct choice
    // must land on it, show its file and, on the next tick, start code 19.
    touch(3);
    MultiFingerCapture capture(setup(), view);
    ASSERT_TRUE(capture.open());
    capture.tick();
    capture.selectFinger(3);
    EXPECT_EQ(capture.walk().current(), 3);
    EXPECT_EQ(view.names.back(), QStringLiteral("左手无名指"));
    EXPECT_EQ(view.storedFiles.back(), work / "左手无名指_a.bmp");
    capture.tick();
    EXPECT_NE(fake.calls().find("StartAcquisition 19 0 2"), std::string::npos);
}

TEST_F(MultiFingerCaptureTest, TheCurrentFingersOwnButtonDoesNothing)
{
    MultiFingerCapture capture(setup(2), view);
    ASSERT_TRUE(capture.open());
    capture.tick();
    // Takes the machine beyond WaitStart, so that a restart would be noticed: it would return the
    // state to WaitStart and add calls to the log.
    fake.queueEvent(GBMSAPI_EVENT_STARTED);
    ASSERT_TRUE(fake.waitDelivered(1, 5000));
    capture.tick();
    const std::string before = fake.calls();
    const auto names = view.names.size();
    capture.selectFinger(2);
    EXPECT_EQ(fake.calls(), before);
    EXPECT_EQ(view.names.size(), names);
    EXPECT_EQ(capture.machine()->state(), AcquisitionState::WaitFirstFrame);
}

TEST_F(MultiFingerCaptureTest, RestartStopsTheRunningAcquisitionAndStartsAgain)
{
    MultiFingerCapture capture(setup(), view);
    ASSERT_TRUE(capture.open());
    capture.tick();
    capture.restartFinger();
    // Checked before the next tick: the old event thread has to be gone when restartFinger()
    // returns. The second StartAcquisition comes only with the tick that follows.
    EXPECT_EQ(fake.eventThreadRunning(), 0);
    EXPECT_EQ(capture.machine()->state(), AcquisitionState::WaitStart);
    capture.tick();
    EXPECT_EQ(fake.callCount("StartAcquisition"), 2);
    EXPECT_EQ(fake.eventThreadRunning(), 1);
}

// The library's thread is inside a capture and keeps calling back for a while after
// the stop: ending, or destroying the capture, waits for it, so nothing it reaches is
// freed under it.
TEST_F(MultiFingerCaptureTest, EndWhileTheLibraryBlocksInCaptureJoinsItsThread)
{
    // The first round ends the capture explicitly, the second relies on the destructor alone; both
    // must wait for the thread.
    for (const bool endFirst : {true, false}) {
        auto capture = std::make_unique<MultiFingerCapture>(setup(), view);
        ASSERT_TRUE(capture->open());
        capture->tick();
        fake.queueEvent(GBMSAPI_EVENT_STARTED);
        fake.queueBlock(150);
        // Without this wait the capture could end before the library's thread had entered the
        // block, and the test would pass without trying the case.
        ASSERT_TRUE(fake.waitBlocking(5000));
        if (endFirst)
            capture->end();
        else
            capture.reset();
        EXPECT_EQ(fake.eventThreadRunning(), 0) << endFirst;
        EXPECT_EQ(fake.lastCallbackResult(), 0) << endFirst;   // the late frame was refused, not copied
        // Destroys the capture before the fake is reset for the next round; in the second round
        // the pointer is already empty and this does nothing.
        capture.reset();
        fake.reset();
    }
}

} // namespace
} // namespace vz::capture::testing
