// Threads that share the driver: the host's calls against the preview's and automatic
// capture's grabs, and the adjust dialog's hooks against the threads that call them.
// Run under ThreadSanitizer, which reports any of these accesses left unguarded.
#include "scancore/driver/tests/sim_support.h"

#include "scancore/driver/device_session.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace scantest;

namespace {

class DriverRace : public SimTest {
protected:
    // Runs `body` on a second thread until `host` has run for `duration` on this one.
    template <typename Body, typename Host>
    static void alongside(Body body, Host host, std::chrono::milliseconds duration) {
        std::atomic<bool> stop{false};
        std::thread other([&] {
            while (!stop)
                body();
        });
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
            host();
        stop = true;
        other.join();
    }
};

void attachHooks(std::atomic<int>& calls) {
    scancore::session().dialog.attach([&calls](int, int) { ++calls; }, [&calls] { ++calls; });
}
void detachHooks() {
    scancore::session().dialog.detach();
}

} // namespace

TEST_F(DriverRace, AdjustmentModeChangesWhileFramesAreGrabbed) {
    ASSERT_EQ(LIVESCAN_Init(), 1);
    std::vector<unsigned char> image(640 * 640);
    int mode = 0;
    alongside([&] { EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1); },
              [&] {
                  const int modes[] = {-1, 2, 3, 0, 12};
                  EXPECT_EQ(ZEVA_AutoAdjust(0, modes[mode++ % 5]), 1);
              },
              std::chrono::milliseconds(300));
    EXPECT_GE(ZEVA_AutoAdjust(0, 1), 0);
}

TEST_F(DriverRace, ChannelChecksFromTwoThreadsProbeTheDevice) {
    ASSERT_EQ(LIVESCAN_Init(), 1);
    std::vector<unsigned char> image(640 * 640);
    int contrast = 0;
    // Long enough for the once-a-second liveness probe to come due while both threads run.
    alongside([&] { EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1); },
              [&] { EXPECT_EQ(LIVESCAN_GetContrast(0, &contrast), 1); }, std::chrono::milliseconds(1200));
}

TEST_F(DriverRace, AScannerLostWhileTwoThreadsUseItIsOpenedAgain) {
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    scansim::failRequest(179, true);  // every liveness probe fails: each due check reopens the link
    int contrast = 0, bright = 0;
    alongside([&] { LIVESCAN_GetContrast(0, &contrast); }, [&] { LIVESCAN_GetBright(0, &bright); },
              std::chrono::milliseconds(1200));
    scansim::failRequest(179, false);
    std::vector<unsigned char> image(640 * 640);
    EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
}

TEST_F(DriverRace, TwoThreadsStartingCaptureBuildOneEngine) {
    scansim::installShiftCalibration(13, 7);  // the start programs the sensor window
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(LIVESCAN_Init(), 1);
        std::atomic<int> ready{0};
        auto start = [&] {
            ++ready;
            while (ready < 2) {
            }
            EXPECT_EQ(LIVESCAN_BeginCapture(0), 1);
        };
        std::thread other(start);
        start();
        other.join();
        int width = 0, height = 0;
        ASSERT_EQ(ZEVA_GetFPRawSize(0, &width, &height), 1);
        EXPECT_EQ(width, 672);
        EXPECT_EQ(height, 672);
        std::vector<unsigned char> image(640 * 640);
        EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
        ASSERT_EQ(LIVESCAN_Close(), 1);
    }
}

TEST_F(DriverRace, DialogHooksComeAndGoWhileValuesChange) {
    ASSERT_EQ(LIVESCAN_Init(), 1);
    std::atomic<int> calls{0};
    int bright = 0;
    alongside([&] { EXPECT_EQ(LIVESCAN_SetBright(0, 20 + bright++ % 100), 1); },
              [&] {
                  attachHooks(calls);
                  detachHooks();
              },
              std::chrono::milliseconds(300));
    attachHooks(calls);
    calls = 0;
    EXPECT_EQ(LIVESCAN_SetBright(0, 150), 1);
    EXPECT_EQ(calls.load(), 1) << "an attached dialog hears of a changed value";
    detachHooks();
}
