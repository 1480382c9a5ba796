// The live-scan session against a scripted scanner table and the scripted stitcher: the
// calls of opening and releasing in their order, the failures of each step, and frames
// through the registered callback only while the session is open.
#include "capture/livescan/livescan_session.h"
#include "capture/livescan/tests/scripted_mosaic.h"
#include "capture/relay/gray_bmp.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::capture {
namespace {

using testing::mosaicScript;

// Answers and state of the scanner double. It sits at namespace scope because the table's lambdas
// capture nothing; SetUp resets it, which also drops a callback left by an earlier session and
// refills the frame with 90.
struct ScannerScript {
    int init = 1;
    int window = 1;
    LIVESCAN_BeginVideoProc callback = nullptr;
    bool frameDuringClose = false;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(256 * 360, 90);
} scanner;

// Logs into the stitcher's list, so one vector shows the order of calls across both libraries.
void log(const std::string& call) { mosaicScript().calls.push_back(call); }

// Plays the device handing over one frame. The callback gets the script's own pixels, so what it
// changes is seen in scanner.frame; -1 means that no callback was registered.
int deliverFrame()
{
    int w = 256, h = 360;
    return scanner.callback ? scanner.callback(nullptr, nullptr, scanner.frame.data(), &w, &h) : -1;
}

LiveScanTable scriptedScanner()
{
    LiveScanTable t{};
    t.Init = [] { log("LIVESCAN_Init"); return scanner.init; };
    t.Close = [] {
        log("LIVESCAN_Close");
        // Delivered after the Close entry is logged and before Close returns, so the stitcher
        // calls it causes come after LIVESCAN_Close in the list.
        if (scanner.frameDuringClose)
            deliverFrame();
        return 1;
    };
    t.Setup = [] { log("LIVESCAN_Setup"); return 1; };
    t.EndCapture = [](int ch) { log("LIVESCAN_EndCapture " + std::to_string(ch)); return 1; };
    t.SetVideoWindow = [](VzWindowId w) {
        log("LIVESCAN_SetVideoWindow " + std::to_string(w));
        // scanner.window decides attaching only; detaching with 0 always succeeds.
        return w ? scanner.window : 1;
    };
    t.SetBeginVideo = [](LIVESCAN_BeginVideoProc p) {
        log("LIVESCAN_SetBeginVideo");
        scanner.callback = p;
        return 1;
    };
    static int handle;
    t.module = &handle;
    return t;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mosaicScript() = {};
        scanner = {};
        enhancementSwitch = 0;
    }
    void TearDown() override { enhancementSwitch = 1; }
    test::TempFolder dir;
    fs::path work = dir / "Finger.bmp";
};

TEST_F(SessionTest, OpenAndReleaseInTheirOrder)
{
    LiveScanSession session(scriptedScanner(), testing::scriptedMosaic(), work);
    EXPECT_EQ(session.open(77), LiveScanSession::Opened::Yes);
    EXPECT_TRUE(session.isOpen());
    EXPECT_TRUE(session.machine().active());
    // The device is closed before its Init, and the callback is registered last, once stitcher and
    // window are ready.
    const std::vector<std::string> opening = {"LIVESCAN_Close", "LIVESCAN_Init", "MOSAIC_Init",
                                              "LIVESCAN_SetVideoWindow 77", "LIVESCAN_SetBeginVideo"};
    EXPECT_EQ(mosaicScript().calls, opening);

    // A roll under way when the dialog closes, and one more frame while the device closes.
    mosaicScript().isFinger = {1};
    // Three answers for two frames, one now and one inside LIVESCAN_Close, so the roll is still
    // going when release stops it.
    mosaicScript().doMosaic = {1, 1, 1};
    scanner.frameDuringClose = true;
    EXPECT_EQ(deliverFrame(), 0);
    ASSERT_TRUE(fs::exists(work));
    mosaicScript().calls.clear();
    session.release();
    // The stitcher has to outlast the scanner: the frame during LIVESCAN_Close is still stitched,
    // and only then do MOSAIC_Stop and MOSAIC_Close follow. In the other order that frame would
    // reach a closed stitcher.
    const std::vector<std::string> releasing = {"LIVESCAN_SetVideoWindow 0", "LIVESCAN_EndCapture 0",
                                                "LIVESCAN_Close", "MOSAIC_DoMosaic", "MOSAIC_Stop",
                                                "MOSAIC_Close"};
    EXPECT_EQ(mosaicScript().calls, releasing);
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(fs::exists(work)) << "the work image leaves with the dialog";

    // The callback outlives the session in the library: it changes nothing now.
    scanner.frame.assign(scanner.frame.size(), 33);
    mosaicScript().calls.clear();
    scanner.frameDuringClose = false;
    EXPECT_EQ(deliverFrame(), 0);
    // Grey 33 differs from the 90 stitched before, so a roll image painted over the frame would
    // show.
    EXPECT_EQ(scanner.frame[0], 33);
    EXPECT_TRUE(mosaicScript().calls.empty());
    session.release();
    session.setup();
    EXPECT_TRUE(mosaicScript().calls.empty()) << "a released session calls nothing";
}

TEST_F(SessionTest, FailedInitLeavesTheDeviceClosed)
{
    scanner.init = -4;
    LiveScanSession session(scriptedScanner(), testing::scriptedMosaic(), work);
    EXPECT_EQ(session.open(77), LiveScanSession::Opened::InitFailed);
    EXPECT_FALSE(session.isOpen());
    session.setup();
    session.release();
    // The refused Init ends the opening before the stitcher is initialised, and the later setup
    // and release add no calls, not even a second LIVESCAN_Close.
    const std::vector<std::string> calls = {"LIVESCAN_Close", "LIVESCAN_Init"};
    EXPECT_EQ(mosaicScript().calls, calls);
}

TEST_F(SessionTest, APreviewThatCannotAttachIsNoOpenDevice)
{
    scanner.window = -1;
    LiveScanSession session(scriptedScanner(), testing::scriptedMosaic(), work);
    EXPECT_EQ(session.open(77), LiveScanSession::Opened::PreviewFailed);
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(session.machine().active());
    // The attach fails after both libraries were initialised, so open undoes it all: detach, end
    // capture, close the scanner, close the stitcher. SetBeginVideo is never reached.
    const std::vector<std::string> calls = {
        "LIVESCAN_Close", "LIVESCAN_Init", "MOSAIC_Init", "LIVESCAN_SetVideoWindow 77",
        "LIVESCAN_SetVideoWindow 0", "LIVESCAN_EndCapture 0", "LIVESCAN_Close", "MOSAIC_Close"};
    EXPECT_EQ(mosaicScript().calls, calls);
}

TEST_F(SessionTest, AFailedMosaicInitShowsRawFrames)
{
    mosaicScript().init = -8;
    mosaicScript().isFinger = {1};
    LiveScanSession session(scriptedScanner(), testing::scriptedMosaic(), work);
    EXPECT_EQ(session.open(77), LiveScanSession::Opened::Yes);
    EXPECT_TRUE(session.mosaicFailed());
    deliverFrame();
    EXPECT_EQ(scanner.frame[0], 90);
    // A stitched frame would be 90 too, so it is the missing work image that shows no roll took
    // place, though a finger was scripted.
    EXPECT_FALSE(fs::exists(work));
    session.release();
    EXPECT_EQ(std::count(mosaicScript().calls.begin(), mosaicScript().calls.end(), "MOSAIC_Close"), 0);
}

TEST_F(SessionTest, WithoutTheMosaicRelayNoStitcherIsCalled)
{
    LiveScanSession session(scriptedScanner(), MosaicTable{}, work);
    EXPECT_EQ(session.open(77), LiveScanSession::Opened::Yes);
    // An empty table counts as no failure, unlike an Init that was refused.
    EXPECT_FALSE(session.mosaicFailed());
    deliverFrame();
    EXPECT_EQ(scanner.frame[0], 90);
    session.setup();
    session.release();
    // Searching backwards from position 0 can match at the start only, so this is a prefix test.
    for (const auto& call : mosaicScript().calls)
        EXPECT_EQ(call.rfind("MOSAIC_", 0), std::string::npos) << call;
    EXPECT_NE(std::find(mosaicScript().calls.begin(), mosaicScript().calls.end(), "LIVESCAN_Setup"),
              mosaicScript().calls.end());
}

} // namespace
} // namespace vz::capture
