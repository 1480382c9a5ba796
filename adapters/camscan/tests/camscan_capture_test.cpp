// camscan over the scripted SDK: opening the camera, the settings it hands the SDK,
// SDK results at Init and at a frame read, the reopen after a failed read, the frame
// it delivers, settings during a read, Close and unload.
#include "adapters/camscan/tests/camscan_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

using namespace camscan::testing;

namespace {

// A raw frame is 640 x 642 = 410880 bytes, two rows more than the 640 x 640 picture handed out.
constexpr int kWidth = 640;
constexpr int kRawRows = 642;

// What the SDK answers, and what the interface makes of it.
struct Mapping { int sdkResult; int code; };
// The neighbours of the special results, such as 3, 8, 10, 254 and 256, are listed so that a range
// comparison in place of the exact matches would fail.
constexpr Mapping kMappings[] = {
    {0, 1}, {4, -4}, {9, -4}, {255, -4}, {5, -1}, {6, -2},
    {1, -5}, {2, -5}, {3, -5}, {7, -5}, {8, -5}, {10, -5}, {254, -5}, {256, -5}, {-1, -5},
};

} // namespace

// The expected numbers follow from the defaults: brightness 150 gives 40 - 1200 / 50 = 16, and
// contrast 200 gives 200 / 4 = 50 for each gain.
TEST_F(CamscanTest, InitOpensTheCameraWithTheDefaultSettings)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(sdk().calls("Init"), 1);
    EXPECT_EQ(sdk().calls("SetBw"), 1);
    EXPECT_STREQ(sdk().lastModel(), "MVC1000");
    EXPECT_EQ(sdk().lastCameraIndex(), 0);
    EXPECT_EQ(sdk().lastBwMode(), 1);
    EXPECT_EQ(sdk().openHandles(), 1);
    const MvcCaptureParams p = lastParams();
    EXPECT_NE(p.rawBuffer, nullptr);
    EXPECT_EQ(p.height, 640);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.fixedWord1, 270);
    EXPECT_EQ(p.fixedWord2, 140);
    EXPECT_EQ(p.exposure, 16);
    EXPECT_EQ(p.gain[0], 50);
    EXPECT_EQ(p.gain[1], 50);
    EXPECT_EQ(p.gain[2], 50);
    // These zeros come from the block being cleared before each open.
    EXPECT_EQ(p.padding, 0);
    EXPECT_EQ(p.reservedWord1, 0);
    EXPECT_EQ(p.reservedWord2, 0);
    int bright = 0, contrast = 0;
    EXPECT_EQ(api().GetBright(0, &bright), 1);
    EXPECT_EQ(api().GetContrast(0, &contrast), 1);
    EXPECT_EQ(bright, 150);
    EXPECT_EQ(contrast, 200);

    // A second Init keeps the open camera.
    EXPECT_EQ(api().Init(), LIVESCAN_SUCCESS);
    // Init returns early when already initialised, so neither the buffer nor the settings are
    // replaced.
    EXPECT_EQ(sdk().calls("Init"), 1);
}

// Covers both clamped ends and the rounding steps: 243 gives 1944 / 50 = 38, so 2, while 244 gives
// 1952 / 50 = 39, so 1.
TEST_F(CamscanTest, BrightnessBecomesTheExposure)
{
    struct Case { int brightness; int exposure; };
    // The first case equals the default, so the setter skips the block and the exposure from the
    // open must still stand.
    const Case cases[] = {
        {150, 16}, {-5, 40}, {0, 40}, {6, 40}, {7, 39}, {100, 24}, {243, 2}, {244, 1},
        {255, 1}, {300, 1}, {-1000, 40},
    };
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        EXPECT_EQ(api().SetBright(0, c.brightness), LIVESCAN_SUCCESS);
        int stored = 0;
        EXPECT_EQ(api().GetBright(0, &stored), LIVESCAN_SUCCESS);
        EXPECT_EQ(stored, c.brightness);  // kept as given, out of range too
        // A setter only changes the block; the SDK sees the new value when the next frame is read.
        ASSERT_EQ(readFrame(), LIVESCAN_SUCCESS);
        EXPECT_EQ(lastParams().exposure, c.exposure);
        EXPECT_EQ(lastParams().gain[0], 50);
    }
}

// 7 / 4 = 1 and 8 / 4 = 2 show the rounding down; 255 reaches 63 by division and 256 by the upper
// limit. The unchanged exposure shows that the two settings do not disturb each other.
TEST_F(CamscanTest, ContrastBecomesTheThreeGains)
{
    struct Case { int contrast; int gain; };
    const Case cases[] = {
        {200, 50}, {-1, 1}, {0, 1}, {7, 1}, {8, 2}, {100, 25}, {255, 63}, {256, 63}, {1000, 63},
    };
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contrast);
        EXPECT_EQ(api().SetContrast(0, c.contrast), LIVESCAN_SUCCESS);
        int stored = 0;
        EXPECT_EQ(api().GetContrast(0, &stored), LIVESCAN_SUCCESS);
        EXPECT_EQ(stored, c.contrast);
        ASSERT_EQ(readFrame(), LIVESCAN_SUCCESS);
        const MvcCaptureParams p = lastParams();
        EXPECT_EQ(p.gain[0], c.gain);
        EXPECT_EQ(p.gain[1], c.gain);
        EXPECT_EQ(p.gain[2], c.gain);
        EXPECT_EQ(p.exposure, 16);
    }
}

// Each result is queued for the first SDK call of an Init, so the failing rows stop before the
// output mode is set.
TEST_F(CamscanTest, SdkResultAtOpenGivesTheInitCode)
{
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.sdkResult);
        sdk().reset();
        sdk().queueResult("Init", m.sdkResult);
        EXPECT_EQ(api().Init(), m.code);
        if (m.code == LIVESCAN_SUCCESS) {
            EXPECT_EQ(api().GetChannelCount(), 1);
        } else {
            // Cleaned up: not initialised, no camera left open, no mode set on a failed open.
            EXPECT_EQ(api().GetChannelCount(), LIVESCAN_ERROR_NOT_INITIALIZED);
            EXPECT_EQ(sdk().calls("SetBw"), 0);
        }
        // After a failed Init this does nothing; after the successful row it closes the camera, so
        // every row ends without an open handle.
        api().Close();
        EXPECT_EQ(sdk().openHandles(), 0);
        EXPECT_EQ(sdk().closedHandleCalls(), 0);
    }
}

// Here the camera does open and only the second step fails, so exactly one Uninit has to follow.
TEST_F(CamscanTest, SdkResultOfTheOutputModeGivesTheInitCodeAndClosesTheCamera)
{
    for (const Mapping& m : kMappings) {
        // Success is left out because that row would keep the camera open and expect no Uninit.
        if (m.sdkResult == 0)
            continue;
        SCOPED_TRACE(m.sdkResult);
        sdk().reset();
        sdk().queueResult("SetBw", m.sdkResult);
        EXPECT_EQ(api().Init(), m.code);
        EXPECT_EQ(api().GetChannelCount(), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(sdk().calls("Uninit"), 1);
        EXPECT_EQ(sdk().openHandles(), 0);
        EXPECT_EQ(sdk().closedHandleCalls(), 0);
    }
}

// The caller gets the code of the failed read although the reopen succeeds, and any failure
// triggers the reopen, not just those that mean "no device".
TEST_F(CamscanTest, SdkResultOfAFrameReadGivesItsCodeAndOneReopen)
{
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.sdkResult);
        sdk().reset();
        ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
        // Queued after Init, so the result meets the first frame read.
        sdk().queueResult("GetRawData", m.sdkResult);
        // An empty frame would come out white.
        sdk().queueFrame(std::vector<unsigned char>(kWidth * kRawRows, 0).data(), kWidth * kRawRows);
        EXPECT_EQ(readFrame(), m.code);
        // One failed read costs one Uninit, one Init and one SetBw on top of the calls made by the
        // first open.
        const int reopens = m.sdkResult == 0 ? 0 : 1;
        EXPECT_EQ(sdk().calls("Uninit"), reopens);
        EXPECT_EQ(sdk().calls("Init"), 1 + reopens);
        EXPECT_EQ(sdk().calls("SetBw"), 1 + reopens);
        EXPECT_EQ(sdk().openHandles(), 1);
        // The reopened camera reads again.
        EXPECT_EQ(readFrame(), LIVESCAN_SUCCESS);
        EXPECT_EQ(sdk().closedHandleCalls(), 0);
        api().Close();
    }
}

// Opening clears the whole block, so the settings survive only because the interface passes its
// stored values again: 100 gives 40 - 800 / 50 = 24, and 8 gives 8 / 4 = 2.
TEST_F(CamscanTest, ReopenKeepsTheSettings)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    ASSERT_EQ(api().SetBright(0, 100), LIVESCAN_SUCCESS);
    ASSERT_EQ(api().SetContrast(0, 8), LIVESCAN_SUCCESS);
    // The failed read itself performs the reopen, so the second Init call has happened when
    // readFrame returns.
    sdk().queueResult("GetRawData", 9);
    EXPECT_EQ(readFrame(), LIVESCAN_ERROR_NO_DEVICE);
    ASSERT_EQ(sdk().calls("Init"), 2);
    MvcCaptureParams p = lastParams();  // as the reopen handed it over
    EXPECT_EQ(p.exposure, 24);
    EXPECT_EQ(p.gain[0], 2);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 640);
    EXPECT_NE(p.rawBuffer, nullptr);
    EXPECT_EQ(readFrame(), LIVESCAN_SUCCESS);
    p = lastParams();
    EXPECT_EQ(p.exposure, 24);
    EXPECT_EQ(p.gain[2], 2);
}

// The read fails and the reopen inside the same call fails too, which leaves the interface
// initialised over a closed session.
TEST_F(CamscanTest, FailedReopenLeavesReadsFailingWithoutAHandle)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    sdk().queueResult("GetRawData", 9);
    sdk().queueResult("Init", 4);
    std::vector<unsigned char> image;
    EXPECT_EQ(readFrame(&image), LIVESCAN_ERROR_NO_DEVICE);
    EXPECT_EQ(sdk().calls("Init"), 2);
    EXPECT_EQ(sdk().openHandles(), 0);
    // The failed read never reports a frame.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readFrame(&image), LIVESCAN_ERROR_NO_DEVICE);
    // Later reads are refused before they reach the SDK. Since only a failed SDK read starts a
    // reopen, the Init count stays at 2 as well.
    EXPECT_EQ(sdk().calls("GetRawData"), 1);
    EXPECT_EQ(sdk().calls("Init"), 2);
    // Still initialised; Close and Init bring the camera back.
    EXPECT_EQ(api().GetChannelCount(), 1);
    EXPECT_EQ(api().Close(), LIVESCAN_SUCCESS);
    // This one Uninit belongs to the failed read; Close finds the session already closed and adds
    // none.
    EXPECT_EQ(sdk().calls("Uninit"), 1);
    EXPECT_EQ(sdk().closedHandleCalls(), 0);
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(readFrame(&image), LIVESCAN_SUCCESS);
    EXPECT_EQ(sdk().closedHandleCalls(), 0);
}

// The pattern changes by 7 per row and 3 per column, so a picture shifted by one row or column
// would not match. The two extra rows hold 0x11, which would appear as 0xEE if they were copied.
TEST_F(CamscanTest, FrameIsTheFirstRowsOfTheRawBufferInverted)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    std::vector<unsigned char> raw(kWidth * kRawRows);
    for (int row = 0; row < kRawRows; ++row)
        for (int col = 0; col < kWidth; ++col)
            raw[row * kWidth + col] = static_cast<unsigned char>(row < 640 ? (row * 7 + col * 3) : 0x11);
    sdk().queueFrame(raw.data(), static_cast<int>(raw.size()));
    // Room behind the frame shows that nothing beyond 640 x 640 bytes is written.
    std::vector<unsigned char> image(640 * 640 + 1024, 0xC3);
    // Called directly because the image buffer here is larger than a frame.
    ASSERT_EQ(api().GetFPRawData(0, image.data()), LIVESCAN_SUCCESS);
    for (int row = 0; row < 640; ++row)
        for (int col = 0; col < kWidth; ++col)
            ASSERT_EQ(image[row * kWidth + col], 255 - raw[row * kWidth + col]) << row << "," << col;
    for (std::size_t i = 640 * 640; i < image.size(); ++i)
        ASSERT_EQ(image[i], 0xC3) << "at " << i;
}

// Inversion turns 0 into 255 and 0x40 into 255 - 64 = 191, which is 0xBF.
TEST_F(CamscanTest, DarkFramesComeOutWhiteAndEveryReadStartsCleared)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    std::vector<unsigned char> image;
    sdk().queueFrame(std::vector<unsigned char>(kWidth * kRawRows, 0).data(), kWidth * kRawRows);
    ASSERT_EQ(readFrame(&image), LIVESCAN_SUCCESS);
    EXPECT_EQ(image, std::vector<unsigned char>(640 * 640, 255));

    // A frame of grey, then a short frame: what the camera did not write is cleared, so white.
    sdk().queueFrame(std::vector<unsigned char>(kWidth * kRawRows, 0x40).data(), kWidth * kRawRows);
    ASSERT_EQ(readFrame(&image), LIVESCAN_SUCCESS);
    EXPECT_EQ(image, std::vector<unsigned char>(640 * 640, 0xBF));
    // Ten rows are 6400 bytes. The grey of the previous frame must not show through in the
    // remaining 630 rows.
    sdk().queueFrame(std::vector<unsigned char>(kWidth * 10, 0x40).data(), kWidth * 10);
    ASSERT_EQ(readFrame(&image), LIVESCAN_SUCCESS);
    std::vector<unsigned char> expected(640 * 640, 255);
    std::fill(expected.begin(), expected.begin() + kWidth * 10, 0xBF);
    EXPECT_EQ(image, expected);
}

// A read is held inside the SDK while a second thread changes both settings. They must wait for
// the interface lock, because the SDK is using the same parameter block.
TEST_F(CamscanTest, SettingsWaitForAReadInsideTheSdk)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    sdk().holdReads(1);
    auto read = std::async(std::launch::async, [] { return readFrame(); });
    // Waiting until the read is inside ensures that it already holds the lock when the setter
    // thread starts.
    ASSERT_EQ(sdk().waitReadEntered(5000), 1);
    auto set = std::async(std::launch::async, [] {
        return api().SetBright(0, 0) == 1 && api().SetContrast(0, 0) == 1;
    });
    // A bounded look: the settings must still be waiting while the read is inside.
    EXPECT_EQ(set.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // The release has to come before read.get(), which would otherwise wait for a read that cannot
    // finish.
    sdk().holdReads(0);
    EXPECT_EQ(read.get(), LIVESCAN_SUCCESS);
    EXPECT_TRUE(set.get());
    EXPECT_EQ(sdk().paramsChangedDuringRead(), 0);
    // The held read was made with the default brightness, hence 16 although the setter has
    // finished by now.
    EXPECT_EQ(lastParams().exposure, 16);
    // The next read carries the new settings.
    ASSERT_EQ(readFrame(), LIVESCAN_SUCCESS);
    EXPECT_EQ(lastParams().exposure, 40);
    EXPECT_EQ(lastParams().gain[0], 1);
}

// A second Close must not reach the SDK, because the first one reset the initialised state.
TEST_F(CamscanTest, CloseClosesTheCameraOnce)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(api().Close(), LIVESCAN_SUCCESS);
    EXPECT_EQ(sdk().calls("Uninit"), 1);
    EXPECT_EQ(sdk().openHandles(), 0);
    EXPECT_EQ(api().GetChannelCount(), LIVESCAN_ERROR_NOT_INITIALIZED);
    int bright = 0;
    EXPECT_EQ(api().GetBright(0, &bright), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().Close(), LIVESCAN_SUCCESS);
    EXPECT_EQ(sdk().calls("Uninit"), 1);
    EXPECT_EQ(sdk().closedHandleCalls(), 0);

    // Init after Close starts from the defaults again.
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(api().SetBright(0, 10), 1);
    // Close drops the stored 10, so the next Init opens with 150 and thus exposure 16.
    api().Close();
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(api().GetBright(0, &bright), 1);
    EXPECT_EQ(bright, 150);
    EXPECT_EQ(lastParams().exposure, 16);
}

// Uses an install of its own, since the test unloads the library and its exports cannot be called
// afterwards.
TEST(CamscanUnload, UnloadClosesAnOpenCamera)
{
    auto install = CamscanInstall::create();
    ASSERT_TRUE(install->complete) << install->camscan.error();
    install->sdk.reset();
    ASSERT_EQ(install->api.Init(), LIVESCAN_SUCCESS);
    ASSERT_EQ(install->sdk.openHandles(), 1);
    // Unloading runs the library's destructor function, which closes the camera without a prior
    // Close call.
    install->camscan.close();
    EXPECT_EQ(install->sdk.calls("Uninit"), 1);
    EXPECT_EQ(install->sdk.openHandles(), 0);
    EXPECT_EQ(install->sdk.closedHandleCalls(), 0);
}
