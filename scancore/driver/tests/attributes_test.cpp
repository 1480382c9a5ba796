// Image attributes: every setter's request, ranges and clamps, the automatic adjustment,
// the stored choice across a reload, black level, and the adjust dialog.
#include "scancore/driver/tests/sim_support.h"

#include "scancore/driver/adjust_controller.h"
#include "scancore/driver/attributes.h"
#include "scancore/driver/device_session.h"

#include "platform/registry.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace scancore;
using namespace scantest;

namespace {

class Attributes : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(LIVESCAN_Init(), 1);
        scansim::clearRequests();
    }
    // The last request with this code that the driver sent.
    static scansim::LoggedRequest last(int request) {
        scansim::LoggedRequest found{};
        found.request = -1;
        for (const auto& r : scansim::requests())
            if (r.request == request)
                found = r;
        return found;
    }
};

} // namespace

TEST_F(Attributes, EverySetterSendsItsRequest) {
    struct Case { const char* what; int (*set)(); int request; int value; } cases[] = {
        {"bright", [] { return LIVESCAN_SetBright(0, 77); }, 180, 77},
        {"contrast", [] { return LIVESCAN_SetContrast(0, 66); }, 182, 66},
        {"frame rate", [] { return LIVESCAN_SetFrameRate(0, 12); }, 178, 12},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.set(), 1) << c.what;
        auto r = last(c.request);
        EXPECT_EQ(r.request, c.request) << c.what;
        EXPECT_EQ(r.value, c.value) << c.what;
        EXPECT_FALSE(r.toHost) << c.what;
    }
    int v = 0;
    ASSERT_EQ(LIVESCAN_GetBright(0, &v), 1);
    EXPECT_EQ(v, 77);
    ASSERT_EQ(LIVESCAN_GetContrast(0, &v), 1);
    EXPECT_EQ(v, 66);
    ASSERT_EQ(LIVESCAN_GetFrameRate(0, &v), 1);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(last(181).request, 181);
    EXPECT_EQ(last(183).request, 183);
    EXPECT_EQ(last(179).request, 179);
}

TEST_F(Attributes, RangesAndRefusals) {
    struct Case { int (*call)(); int result; } cases[] = {
        {[] { return LIVESCAN_SetBright(0, 256); }, -1},
        {[] { return LIVESCAN_SetBright(0, -1); }, -1},
        {[] { return LIVESCAN_SetContrast(0, 300); }, -1},
        {[] { return LIVESCAN_SetFrameRate(0, 21); }, -1},  // maximum forced to 20
        {[] { return LIVESCAN_SetFrameRate(0, 5); }, -1},
        {[] { return LIVESCAN_SetFrameRate(0, 20); }, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.result);
    scansim::failRequest(180, true);
    EXPECT_EQ(LIVESCAN_SetBright(0, 10), LIVESCAN_ERROR_DEVICE_ACCESS);
    ScanAttribRange range{};
    ASSERT_EQ(ZEVA_GetImgAttribRange(0, &range), 1);
    EXPECT_EQ(range.frameRateMax, 20);
    EXPECT_EQ(range.exposureMax, 1000);
    EXPECT_EQ(ZEVA_GetImgAttribRange(0, nullptr), -1);
    scansim::failRequest(188, true);
    EXPECT_EQ(ZEVA_GetImgAttribRange(0, &range), LIVESCAN_ERROR_DEVICE_ACCESS);
}

TEST_F(Attributes, SetImgAttribClampsSendsInOrderAndWritesBack) {
    ScanImageAttrib a{};
    ASSERT_EQ(ZEVA_GetImgAttrib(0, &a), 1);
    scansim::clearRequests();
    ScanImageAttrib wanted{25, 300, -4, 5000};  // rate, bright, contrast, exposure
    ASSERT_EQ(ZEVA_SetImgAttrib(0, &wanted), 1);
    EXPECT_EQ(wanted.frameRate, 20);
    EXPECT_EQ(wanted.brightness, 255);
    EXPECT_EQ(wanted.contrast, 0);
    EXPECT_EQ(wanted.exposure, 1000);
    std::vector<int> order;
    for (const auto& r : scansim::requests())
        order.push_back(r.request);
    EXPECT_EQ(order, (std::vector<int>{184, 182, 180, 178}));
    EXPECT_EQ(scansim::exposure(), 1000);
    EXPECT_EQ(scansim::brightness(), 255);
    scansim::clearRequests();
    ASSERT_EQ(ZEVA_SetImgAttrib(0, &wanted), 1);
    EXPECT_TRUE(scansim::requests().empty()) << "unchanged values are not sent again";
    EXPECT_EQ(ZEVA_SetImgAttrib(0, nullptr), 0);
    scansim::failRequest(182, true);
    wanted.contrast = 10;
    EXPECT_EQ(ZEVA_SetImgAttrib(0, &wanted), 0);
}

TEST_F(Attributes, AutoAdjustModes) {
    struct Step { int mode; int result; int countdown; } steps[] = {
        {0, 1, 0}, {1, 0, 0}, {10, 1, 10}, {1, 1, 10}, {2, 1, 0}, {3, 1, 10},
        {-1, 1, -1}, {1, 1, -1}, {2, 1, 0}, {3, 1, -1}, {3, 1, -1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(ZEVA_AutoAdjust(0, s.mode), s.result) << s.mode;
        EXPECT_EQ(autoAdjustCountdown(), s.countdown) << s.mode;
    }
    EXPECT_EQ(LIVESCAN_AutoAdjust(0, 1), 1) << "unlimited adjustment counts as on";
}

TEST_F(Attributes, UnlimitedAutomaticAdjustmentRunsOnEveryFrame) {
    // A dark frame raises brightness and contrast every time while unlimited.
    std::vector<std::uint8_t> dark(scansim::kSensorSide * scansim::kSensorSide, 120);
    scansim::setPicture(dark.data(), scansim::kSensorSide, scansim::kSensorSide);
    ZEVA_AutoAdjust(0, -1);
    session().attributes.delay = 0;
    std::vector<std::uint8_t> image(640 * 640);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
    EXPECT_EQ(scansim::requestCount(180), 3);
    EXPECT_EQ(scansim::requestCount(182), 3);
    EXPECT_EQ(autoAdjustCountdown(), -1);

    ZEVA_AutoAdjust(0, 0);
    scansim::clearRequests();
    ASSERT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
    EXPECT_EQ(scansim::requestCount(180), 0) << "switched off";
}

TEST_F(Attributes, SavedChoiceComesBackAfterAReload) {
    ZEVA_AutoAdjust(0, -1);
    ASSERT_EQ(LIVESCAN_SetBright(0, 99), 1);
    ASSERT_EQ(LIVESCAN_SetFrameRate(0, 11), 1);
    AdjustController controller;
    ASSERT_TRUE(controller.save());
    EXPECT_EQ(vz::registryDword(kRegistryKey, "Brightness"), 99u);
    EXPECT_EQ(vz::registryDword(kRegistryKey, "FrameRate"), 11u);
    EXPECT_EQ(vz::registryDword(kRegistryKey, "AdjustState"), 0xFFFFFFFFu);
    ASSERT_EQ(LIVESCAN_Close(), 1);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    EXPECT_EQ(autoAdjustCountdown(), -1);
    EXPECT_EQ(ZEVA_AutoAdjust(0, 1), 1);

    ZEVA_AutoAdjust(0, 0);
    ASSERT_TRUE(AdjustController().save());
    EXPECT_EQ(vz::registryDword(kRegistryKey, "AdjustState"), 0u);
    LIVESCAN_Close();
    ASSERT_EQ(LIVESCAN_Init(), 1);
    EXPECT_EQ(ZEVA_AutoAdjust(0, 1), 0);
}

TEST_F(Attributes, BlackLevelOnlyOnItsHardwareAndRoundTrips) {
    EXPECT_EQ(ZEVA_GetBlackLevel(0), -1) << "no engine yet";
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    EXPECT_EQ(ZEVA_GetBlackLevel(0), -1) << "hardware type 0";
    LIVESCAN_Close();
    scansim::setHardwareType(2);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    for (int level : {0, 100, 128, 200, 256}) {
        ASSERT_EQ(ZEVA_SetBlackLevel(0, level), 1) << level;
        EXPECT_EQ(ZEVA_GetBlackLevel(0), level);
    }
    ASSERT_EQ(ZEVA_SetBlackLevel(0, 60), 1);
    EXPECT_EQ(scansim::blackLevelRegister(98) & 1, 1) << "below 128 carries the sign";
    EXPECT_EQ(scansim::defaultBlock(false)[11], 60);
    EXPECT_EQ(ZEVA_SetBlackLevel(0, 257), 0);
}

TEST_F(Attributes, DialogRowsFollowTheRanges) {
    std::uint8_t ranges[18] = {6, 30, 0, 0, 255, 0, 100, 0, 100, 0, 1, 0, 200, 0};
    scansim::setRanges(ranges);  // contrast minimum equals maximum
    LIVESCAN_Close();
    ASSERT_EQ(LIVESCAN_Init(), 1);
    AdjustController controller;
    EXPECT_FALSE(controller.row(AdjustController::kContrast).enabled);
    auto bright = controller.row(AdjustController::kBrightness);
    EXPECT_TRUE(bright.enabled);
    EXPECT_EQ(bright.maximum, 255);
    EXPECT_EQ(bright.page, 12);
    EXPECT_EQ(controller.row(AdjustController::kFrameRate).maximum, 20);
    EXPECT_EQ(controller.row(AdjustController::kExposure).page, 9);

    const int opening = scansim::brightness();
    EXPECT_EQ(controller.scroll(AdjustController::kBrightness, 40), 40);
    EXPECT_EQ(scansim::brightness(), 40);
    controller.restoreOpening();
    EXPECT_EQ(scansim::brightness(), opening);
}

TEST_F(Attributes, DialogTextsInBothLanguages) {
    EXPECT_EQ(AdjustController::text(1, true), "属性");
    EXPECT_EQ(AdjustController::text(3, false), "Brightness");
    EXPECT_EQ(AdjustController::text(11, true), "保存");
}

TEST_F(Attributes, SetupWithoutADisplayReportsAFailure) {
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(LIVESCAN_Setup(), LIVESCAN_ERROR_DEVICE_DENIED);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(Attributes, CloseEndsAnOpenSetupDialog) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (xvfb-run)";
    const int opening = scansim::brightness();
    int closed = 0;
    // The host has no QApplication: the library runs one while the dialog is open.
    std::thread host([&] {
        for (int i = 0; i < 500 && session().dialog.closed().isSet(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        LIVESCAN_SetBright(0, 33);
        closed = LIVESCAN_Close();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LIVESCAN_Setup(), 1);
    host.join();
    EXPECT_EQ(closed, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(scansim::brightness(), opening) << "closing restores the values the dialog opened with";
}
