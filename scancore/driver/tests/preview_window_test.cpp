// The preview against the simulated scanner and a real X window (under Xvfb): what it
// draws, its callbacks and palette, the window checks, and stopping it in every way a
// host can.
#include "scancore/driver/tests/sim_support.h"
#include "scancore/driver/tests/x11_test_window.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace scantest;

namespace {

// What the callbacks saw; they run on the preview thread.
struct Seen {
    std::atomic<int> begins{0}, ends{0};
    std::atomic<int> beginResult{0};
    std::atomic<bool> cancelInside{false};
    std::atomic<int> threads{0};  // preview threads that called back (thread ids may be reused)
    std::mutex mutex;
    std::thread::id thread;
    void* context = reinterpret_cast<void*>(1);
    ScanVideoRect rect{};
    int width = 0, height = 0;
    bool frameGiven = false;
} seen;

int VZ_CALL onBegin(void* context, ScanVideoRect* rect, unsigned char* frame, int* width, int* height) {
    thread_local bool counted = false;
    if (!counted) {
        counted = true;
        ++seen.threads;
    }
    {
        std::lock_guard<std::mutex> guard(seen.mutex);
        seen.thread = std::this_thread::get_id();
        seen.context = context;
        seen.rect = *rect;
        seen.width = *width;
        seen.height = *height;
        seen.frameGiven = frame != nullptr;
        *width = 100000;  // a host that scribbles on the sizes must not make us draw more
    }
    ++seen.begins;
    if (seen.cancelInside.exchange(false))
        LIVESCAN_CancelSetVideoWindow(0);
    return seen.beginResult;
}

int VZ_CALL onEnd(void*, ScanVideoRect*, unsigned char*, int width, int height) {
    if (width == 640 && height == 640)
        ++seen.ends;
    return 0;
}

int VZ_CALL throwingBegin(void*, ScanVideoRect*, unsigned char*, int*, int*) {
    ++seen.begins;
    throw 42;
}

bool waitFor(const std::atomic<int>& counter, int atLeast, int ms = 5000) {
    for (int i = 0; i < ms / 5 && counter.load() < atLeast; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return counter.load() >= atLeast;
}

class Preview : public SimTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        SimTest::SetUp();
        seen.begins = seen.ends = 0;
        seen.beginResult = 0;
        seen.cancelInside = false;
        seen.threads = 0;
        scansim::setPicture(patternPicture().data(), scansim::kSensorSide, scansim::kSensorSide);
        ASSERT_EQ(LIVESCAN_Init(), 1);
        const unsigned char off = 0;
        ASSERT_EQ(ZEVA_SetAlg(0, &off), 1);  // frames as the sensor gives them
        ASSERT_EQ(LIVESCAN_SetEndVideo(onEnd), 1);
    }

    // Frames that start after this call are drawn completely once it returns.
    void waitForFreshFrames() {
        const int now = seen.ends.load();
        ASSERT_TRUE(waitFor(seen.ends, now + 2)) << "no frames through the preview";
    }
};

// The frame pixel the preview shows at (x, y) of the 640 x 640 frame, mark bit ignored.
int framePixel(int x, int y) { return patternAt(32 + x, 32 + y); }

int countWrong(const std::vector<std::uint32_t>& pixels, int width, int left, int top, int w, int h,
               int (*expected)(int, int)) {
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t got = pixels[static_cast<std::size_t>(top + y) * width + left + x];
            const std::uint32_t want = grey(expected(x, y));
            if (got != want && !(y == 0 && x < 64 && (got ^ want) == 0x010101))
                ++wrong;
        }
    return wrong;
}

} // namespace

TEST_F(Preview, DrawsTheFrameIntoTheWindowAndCallsBack) {
    TestWindow window(640, 640);
    ASSERT_TRUE(window.ok());
    ASSERT_EQ(LIVESCAN_SetBeginVideo(onBegin), 1);
    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    waitForFreshFrames();
    EXPECT_EQ(countWrong(window.pixels(), 640, 0, 0, 640, 640, framePixel), 0);

    std::lock_guard<std::mutex> guard(seen.mutex);
    EXPECT_EQ(seen.context, nullptr);
    EXPECT_TRUE(seen.frameGiven);
    EXPECT_EQ(seen.width, 640);
    EXPECT_EQ(seen.height, 640);
    EXPECT_EQ(seen.rect.left, 0);
    EXPECT_EQ(seen.rect.top, 0);
    EXPECT_EQ(seen.rect.right, 640);
    EXPECT_EQ(seen.rect.bottom, 640);
    EXPECT_NE(seen.thread, std::this_thread::get_id());
}

TEST_F(Preview, StretchesIntoTheTargetRectangleOnly) {
    TestWindow window(400, 300);
    ASSERT_TRUE(window.ok());
    ASSERT_EQ(LIVESCAN_SetVideoWindowEx(window.id(), 50, 40, 320, 160), 1);
    waitForFreshFrames();
    const auto pixels = window.pixels();
    // Half the frame's width and a quarter of its height: every second column, every fourth row.
    EXPECT_EQ(countWrong(pixels, 400, 50, 40, 320, 160, [](int x, int y) { return framePixel(2 * x, 4 * y); }), 0);
    int drawnOutside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if ((x < 50 || x >= 370 || y < 40 || y >= 200) && pixels[y * 400 + x] != 0)
                ++drawnOutside;
    EXPECT_EQ(drawnOutside, 0);
}

TEST_F(Preview, HostDrawnFramesAreLeftAloneAndThrowingCallbacksAreSurvived) {
    TestWindow window(320, 320);
    ASSERT_TRUE(window.ok());
    seen.beginResult = 1;
    ASSERT_EQ(LIVESCAN_SetBeginVideo(onBegin), 1);
    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    waitForFreshFrames();
    const auto pixels = window.pixels();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == 0; }));

    ASSERT_EQ(LIVESCAN_SetBeginVideo(throwingBegin), 1);
    const int before = seen.begins.load();
    EXPECT_TRUE(waitFor(seen.begins, before + 3)) << "the preview goes on after a callback threw";
    waitForFreshFrames();
}

TEST_F(Preview, PaletteColoursTheFrameWhileThePreviewRuns) {
    TestWindow window(640, 640);
    ASSERT_TRUE(window.ok());
    std::vector<unsigned char> palette(256 * 4);
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<unsigned char>(i);            // red
        palette[4 * i + 1] = 0;                                    // green
        palette[4 * i + 2] = static_cast<unsigned char>(255 - i);  // blue
    }
    struct Case { int first, count; const unsigned char* entries; int result; } refused[] = {
        {200, 57, palette.data(), -1}, {-1, 10, palette.data(), -1}, {0, 0, palette.data(), -1},
        {256, 1, palette.data(), -1}, {0, 256, nullptr, -1}, {0, 256, palette.data(), -104}};
    for (const Case& c : refused)
        EXPECT_EQ(LIVESCAN_ChangePalette(c.first, c.count, c.entries), c.result) << c.first << " " << c.count;

    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    ASSERT_EQ(LIVESCAN_ChangePalette(0, 256, palette.data()), 1);
    waitForFreshFrames();
    const auto pixels = window.pixels();
    int wrong = 0;
    for (int y = 1; y < 640; ++y)
        for (int x = 0; x < 640; ++x) {
            const int g = framePixel(x, y);
            if (pixels[y * 640 + x] != static_cast<std::uint32_t>(g << 16 | (255 - g)))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);

    // A new preview starts with the grey palette again.
    ASSERT_EQ(LIVESCAN_CancelSetVideoWindow(0), 1);
    EXPECT_EQ(LIVESCAN_ChangePalette(0, 1, palette.data()), LIVESCAN_ERROR_NO_PREVIEW);
    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    waitForFreshFrames();
    EXPECT_EQ(countWrong(window.pixels(), 640, 0, 0, 640, 640, framePixel), 0);
}

TEST_F(Preview, WindowChecksAndTheSameWindowTwice) {
    TestWindow window(200, 200), gone(50, 50);
    ASSERT_TRUE(window.ok());
    const unsigned long goneId = gone.id();
    gone.destroy();
    EXPECT_EQ(LIVESCAN_SetVideoWindow(goneId), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(LIVESCAN_SetVideoWindow(0x7ffffff0ul), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(LIVESCAN_ChangePalette(0, 1, reinterpret_cast<const unsigned char*>("\0\0\0\0")), LIVESCAN_ERROR_NO_PREVIEW)
        << "a refused window starts nothing";

    ASSERT_EQ(LIVESCAN_SetBeginVideo(onBegin), 1);
    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    waitForFreshFrames();
    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    waitForFreshFrames();
    EXPECT_EQ(seen.threads.load(), 1) << "the same window keeps its thread";

    EXPECT_EQ(LIVESCAN_SetVideoWindow(VZ_INVALID_WINDOW), 1);
    const int stopped = seen.ends.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(seen.ends.load(), stopped) << "detached: no more frames";
}

TEST_F(Preview, StopsFromInsideItsOwnCallbackAndStartsAgain) {
    TestWindow window(200, 200);
    ASSERT_TRUE(window.ok());
    ASSERT_EQ(LIVESCAN_SetBeginVideo(onBegin), 1);
    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    waitForFreshFrames();
    seen.cancelInside = true;
    for (int i = 0; i < 400 && seen.cancelInside; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(LIVESCAN_ChangePalette(0, 1, reinterpret_cast<const unsigned char*>("\0\0\0\0")), LIVESCAN_ERROR_NO_PREVIEW);

    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    waitForFreshFrames();
    EXPECT_EQ(seen.threads.load(), 2);
}

TEST_F(Preview, ClosingTheDeviceOrTheWindowWhileThePreviewRunsEndsCleanly) {
    {
        TestWindow window(200, 200);
        ASSERT_TRUE(window.ok());
        ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
        waitForFreshFrames();
        // The host's window goes away under the preview: errors on our connection are ours.
        window.destroy();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(LIVESCAN_Close(), 1);
    const int afterClose = seen.ends.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(seen.ends.load(), afterClose);
    EXPECT_FALSE(scansim::streaming());

    // A closed library refuses, and a reopened one previews again.
    EXPECT_EQ(LIVESCAN_SetVideoWindow(1), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(LIVESCAN_SetBeginVideo(onBegin), LIVESCAN_ERROR_NOT_INITIALIZED);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_SetEndVideo(onEnd), 1);
    TestWindow again(100, 100);
    ASSERT_EQ(LIVESCAN_SetVideoWindow(again.id()), 1);
    waitForFreshFrames();
}

TEST_F(Preview, HostCapturesWhileThePreviewRuns) {
    TestWindow window(200, 200);
    ASSERT_TRUE(window.ok());
    ASSERT_EQ(LIVESCAN_SetVideoWindow(window.id()), 1);
    std::vector<unsigned char> image(640 * 640);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
        ASSERT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
        ASSERT_EQ(LIVESCAN_EndCapture(0), 1);
    }
    EXPECT_EQ(image[640 * 100 + 100], framePixel(100, 100));
    waitForFreshFrames();
}
