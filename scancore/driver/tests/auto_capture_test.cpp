// Automatic capture against the simulated scanner: a finger reaches the threshold, a
// lifted finger ends the capture, time-out and cancel, and stopping the preview or
// closing the device while a capture runs.
#include "scancore/driver/tests/sim_support.h"
#include "scancore/driver/tests/x11_test_window.h"

#include "scancore/driver/device_session.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace scantest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBitmapBytes = 640 * 640 + 1078;

std::vector<std::uint8_t> blankPicture() {
    return std::vector<std::uint8_t>(scansim::kSensorSide * scansim::kSensorSide, 240);
}

// Changes the picture and, while the scanner streams, lets frames of the old one pass.
void showPicture(const std::vector<std::uint8_t>& p) {
    scansim::setPicture(p.data(), scansim::kSensorSide, scansim::kSensorSide);
    if (!scansim::streaming())
        return;
    const std::uint64_t sent = scansim::framesSent();
    for (int i = 0; i < 1000 && scansim::framesSent() < sent + 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Only a small patch of the print: fewer finger blocks, a lower score.
std::vector<std::uint8_t> smallFinger(const std::vector<std::uint8_t>& finger) {
    std::vector<std::uint8_t> p(finger.size(), 245);
    const int side = scansim::kSensorSide, half = 70;
    for (int y = side / 2 - half; y < side / 2 + half; ++y)
        for (int x = side / 2 - half; x < side / 2 + half; ++x)
            p[y * side + x] = finger[y * side + x];
    return p;
}

int widthOf(const std::vector<unsigned char>& bmp) { return bmp[18] | bmp[19] << 8; }
int heightOf(const std::vector<unsigned char>& bmp) { return bmp[22] | bmp[23] << 8; }

// Mean grey of the centre of a bottom-up 640 x 640 bitmap and of its corner.
int centreMean(const std::vector<unsigned char>& bmp) {
    long sum = 0;
    for (int y = 270; y < 370; ++y)
        for (int x = 270; x < 370; ++x)
            sum += bmp[1078 + y * 640 + x];
    return static_cast<int>(sum / 10000);
}

// Waits a bounded time until the running capture has given `quality` a score of `least`
// or more: then it has begun, and a cancel reaches it.
bool scoredAtLeast(int& quality, int least) {
    for (int i = 0; i < 1000; ++i) {
        if (std::atomic_ref<int>(quality).load() >= least)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits a bounded time for the session to reach `state`.
bool reaches(scancore::SessionState state) {
    for (int i = 0; i < 500; ++i) {
        if (scancore::session().state() == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class AutoCapture : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        finger_ = fingerPicture();
        if (finger_.empty())
            GTEST_SKIP() << "reference fingerprints absent";
        ASSERT_EQ(LIVESCAN_Init(), 1);
    }
    std::vector<std::uint8_t> finger_;
};

} // namespace

TEST_F(AutoCapture, RefusesBadArguments) {
    unsigned char bmp[16];
    int quality = 0;
    EXPECT_EQ(LIVESCAN_AutoBeginCapture(0, nullptr, 1, &quality), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(LIVESCAN_AutoBeginCapture(0, "/tmp/x.bmp", 2, &quality), LIVESCAN_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(LIVESCAN_AutoBeginCaptureMem(0, nullptr, &quality), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(LIVESCAN_AutoGetFPBmpData(0, nullptr, 100), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(LIVESCAN_AutoGetFPBmpData(3, bmp, 100), LIVESCAN_ERROR_NO_DEVICE);
    EXPECT_EQ(LIVESCAN_SetCaptureQuality(0), LIVESCAN_ERROR_PARAMETER);
    LIVESCAN_Close();
    EXPECT_EQ(LIVESCAN_AutoGetFPBmpData(0, bmp, 100), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(LIVESCAN_AutoBeginCaptureMem(0, bmp, &quality), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(LIVESCAN_CancelAutoCapture(0), LIVESCAN_ERROR_NOT_INITIALIZED);
}

TEST_F(AutoCapture, FingerReachesTheThreshold) {
    showPicture(finger_);
    std::vector<unsigned char> bmp(kBitmapBytes, 0);
    ASSERT_EQ(LIVESCAN_AutoGetFPBmpData(0, bmp.data(), 5000), 1);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[8], 'k');
    EXPECT_EQ(widthOf(bmp), 640);
    EXPECT_EQ(heightOf(bmp), 640);
    EXPECT_LT(centreMean(bmp), 200) << "ridges in the middle";
    EXPECT_GE(bmp[1078 + 5 * 640 + 5], 200) << "light background in the corner";
}

TEST_F(AutoCapture, ThresholdTimeOutAndCancel) {
    std::vector<unsigned char> bmp(kBitmapBytes);
    showPicture(blankPicture());
    auto start = Clock::now();
    EXPECT_EQ(LIVESCAN_AutoGetFPBmpData(0, bmp.data(), 300), LIVESCAN_ERROR_AUTO_TIMEOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));

    // A small finger scores lower: it counts exactly from its own score on.
    showPicture(smallFinger(finger_));
    ASSERT_EQ(LIVESCAN_SetCaptureQuality(150), 1);  // capped at 99
    int quality = -1;
    auto probe = std::async(std::launch::async, [&] { return LIVESCAN_AutoBeginCaptureMem(0, bmp.data(), &quality); });
    const bool scored = scoredAtLeast(quality, 1);
    LIVESCAN_CancelAutoCapture(0);
    ASSERT_TRUE(scored) << "the small finger scores";
    ASSERT_EQ(probe.get(), LIVESCAN_ERROR_AUTO_CANCELLED);
    const int score = quality;
    ASSERT_GT(score, 0);
    ASSERT_LT(score, 99);
    ASSERT_EQ(LIVESCAN_SetCaptureQuality(score + 1), 1);
    EXPECT_EQ(LIVESCAN_AutoGetFPBmpData(0, bmp.data(), 300), LIVESCAN_ERROR_AUTO_TIMEOUT);
    ASSERT_EQ(LIVESCAN_SetCaptureQuality(score), 1);
    EXPECT_EQ(LIVESCAN_AutoGetFPBmpData(0, bmp.data(), 2000), 1);
    ASSERT_EQ(LIVESCAN_SetCaptureQuality(50), 1);

    showPicture(blankPicture());
    quality = -1;
    auto capture = std::async(std::launch::async, [&] { return LIVESCAN_AutoBeginCaptureMem(0, bmp.data(), &quality); });
    const bool blankScored = scoredAtLeast(quality, 0);
    EXPECT_EQ(LIVESCAN_CancelAutoGetFPBmpData(0), 1);
    ASSERT_TRUE(blankScored) << "each frame's score reaches the caller";
    ASSERT_EQ(capture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(capture.get(), LIVESCAN_ERROR_AUTO_CANCELLED);
    EXPECT_GE(quality, 0);
    EXPECT_LT(quality, 50);
}

TEST_F(AutoCapture, LiftedFingerEndsTheCaptureWithItsBestFrame) {
    showPicture(finger_);
    // One file per process: other runs of this test may share the temporary folder.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("scancore-auto-capture-" + std::to_string(getpid()) + ".bmp"))
            .string();
    std::remove(file.c_str());
    int quality = 0;
    auto capture = std::async(std::launch::async, [&] { return LIVESCAN_AutoBeginCapture(0, file.c_str(), 1, &quality); });
    if (!scoredAtLeast(quality, 50)) {
        LIVESCAN_CancelAutoCapture(0);
        FAIL() << "the finger is never counted";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(capture.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "a finger that stays keeps the capture going";
    showPicture(blankPicture());
    ASSERT_EQ(capture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(capture.get(), 1);
    EXPECT_GE(quality, 50) << "the kept frame's score";

    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bmp.size(), static_cast<std::size_t>(kBitmapBytes));
    EXPECT_LT(centreMean(bmp), 200) << "the finger, not the empty glass after it";
    std::remove(file.c_str());

    showPicture(finger_);
    quality = 0;
    capture = std::async(std::launch::async, [&] { return LIVESCAN_AutoBeginCapture(0, "/nonexistent-folder/x.bmp", 1, &quality); });
    if (!scoredAtLeast(quality, 50)) {
        LIVESCAN_CancelAutoCapture(0);
        FAIL() << "the finger is never counted";
    }
    showPicture(blankPicture());
    ASSERT_EQ(capture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(capture.get(), LIVESCAN_ERROR_DEVICE_DENIED) << "file not written";
}

TEST_F(AutoCapture, SmallCaptureWindowIsDeliveredAtItsSize) {
    ASSERT_EQ(LIVESCAN_SetCaptWindow(0, 120, 120, 400, 400), 1);
    showPicture(finger_);
    std::vector<unsigned char> bmp(400 * 400 + 1078 + 1, 0x5A);
    ASSERT_EQ(LIVESCAN_AutoGetFPBmpData(0, bmp.data(), 5000), 1);
    EXPECT_EQ(widthOf(bmp), 400);
    EXPECT_EQ(heightOf(bmp), 400);
    EXPECT_EQ(bmp.back(), 0x5A) << "nothing written beyond the bitmap";
}

TEST_F(AutoCapture, ClosingTheDeviceEndsARunningCapture) {
    showPicture(blankPicture());
    std::vector<unsigned char> bmp(kBitmapBytes);
    auto capture = std::async(std::launch::async, [&] { return LIVESCAN_AutoBeginCaptureMem(0, bmp.data(), nullptr); });
    EXPECT_TRUE(reaches(scancore::SessionState::AutoCapturing));
    EXPECT_EQ(LIVESCAN_Close(), 1);
    EXPECT_FALSE(scansim::streaming()) << "Close returns only after the capture has let go of the device";
    // The call itself returns a moment after it let go.
    ASSERT_EQ(capture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(capture.get(), LIVESCAN_ERROR_AUTO_CANCELLED);
}

TEST_F(AutoCapture, TakesPreviewFramesAndOutlivesThePreview) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    TestWindow window(320, 320);
    ASSERT_TRUE(window.ok());
    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    showPicture(finger_);
    std::vector<unsigned char> bmp(kBitmapBytes);
    ASSERT_EQ(LIVESCAN_AutoGetFPBmpData(0, bmp.data(), 5000), 1) << "from the preview's frames";
    EXPECT_LT(centreMean(bmp), 200);

    int quality = 0;
    auto capture = std::async(std::launch::async, [&] { return LIVESCAN_AutoBeginCaptureMem(0, bmp.data(), &quality); });
    if (!scoredAtLeast(quality, 50)) {
        LIVESCAN_CancelAutoCapture(0);
        FAIL() << "the finger is never counted";
    }
    ASSERT_EQ(LIVESCAN_CancelSetVideoWindow(0), 1);  // the capture goes on grabbing for itself
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(capture.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    showPicture(blankPicture());
    ASSERT_EQ(capture.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(capture.get(), 1);
    EXPECT_LT(centreMean(bmp), 200);
}

TEST_F(AutoCapture, SessionStatesFollowCaptureAutomaticCaptureAndThePreview) {
    using scancore::SessionState;
    EXPECT_EQ(scancore::session().state(), SessionState::Open);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    EXPECT_EQ(scancore::session().state(), SessionState::Capturing);
    ASSERT_EQ(LIVESCAN_EndCapture(0), 1);
    EXPECT_EQ(scancore::session().state(), SessionState::Open);

    showPicture(blankPicture());
    std::vector<unsigned char> bmp(kBitmapBytes);
    auto capture = std::async(std::launch::async, [&] { return LIVESCAN_AutoBeginCaptureMem(0, bmp.data(), nullptr); });
    EXPECT_TRUE(reaches(SessionState::AutoCapturing));
    ASSERT_EQ(LIVESCAN_CancelAutoCapture(0), 1);
    EXPECT_EQ(capture.get(), LIVESCAN_ERROR_AUTO_CANCELLED);
    EXPECT_NE(scancore::session().state(), SessionState::AutoCapturing);

    if (std::getenv("DISPLAY")) {
        TestWindow window(320, 320);
        ASSERT_TRUE(window.ok());
        ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
        EXPECT_TRUE(reaches(SessionState::Previewing));
        ASSERT_EQ(LIVESCAN_CancelSetVideoWindow(0), 1);
        EXPECT_NE(scancore::session().state(), SessionState::Previewing);
    }
    ASSERT_EQ(LIVESCAN_Close(), 1);
    EXPECT_EQ(scancore::session().state(), SessionState::Closed);
}
