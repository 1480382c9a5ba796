// scanwire over the real scancore with the simulated scanner: opening and closing,
// frames, regions, pausing, the forwarded device calls and their error codes.
#include "adapters/scanwire/tests/scanwire_fixture.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>

using namespace scanwiretest;

namespace {

std::string lastErrorText() {
    char text[SCANWIRE_ERROR_TEXT_SIZE];
    Fp_GetLastError(text);
    return text;
}

using Open = ScanwireTest;

TEST_F(Open, FillsTheRecordAndRuns) {
    const auto r = open();
    EXPECT_EQ(r.kind, SCANWIRE_KIND_1004);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 640);
    EXPECT_EQ(r.attribute1, 1);
    EXPECT_EQ(r.attribute2, 2);
    EXPECT_EQ(r.attribute3, 110);
    EXPECT_EQ(r.pixelFormat, 1);
    EXPECT_EQ(r.attribute4, 3);
    EXPECT_EQ(r.resolution, 500);
    EXPECT_EQ(r.state, SCANWIRE_STATE_RUNNING);
    ScanwireDeviceRecord copy{};
    ASSERT_EQ(Fp_GetDevAttr(&copy), 1);
    EXPECT_EQ(std::memcmp(&copy, &r, sizeof copy), 0);
    EXPECT_EQ(Fp_GetUSBType(1), 2);
}

TEST_F(Open, AQueryFillsTheKindAndLeavesNoConnection) {
    sysfs->addDevice("1-2", "7d45", "100a", "12");
    scansim::setScannerCount(2);
    ScanwireRect rect{0, 0, 256, 360};
    ScanwireDeviceRecord query{};
    query.index = 1;
    ASSERT_EQ(Fp_Init(SCANWIRE_NO_DISPLAY, &rect, &query, 0), 1);
    EXPECT_EQ(query.kind, SCANWIRE_KIND_100A);
    EXPECT_EQ(lastError(), 0);
    EXPECT_EQ(Fp_Pause(1), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_FALSE(scansim::streaming());
}

TEST_F(Open, ASecondOpenOrAQueryLeavesTheOpenConnectionAlone) {
    open();
    ScanwireRect rect{0, 0, 256, 360};
    for (unsigned short kind : {SCANWIRE_KIND_1004, SCANWIRE_KIND_QUERY}) {
        ScanwireDeviceRecord again{};
        again.kind = kind;
        EXPECT_EQ(Fp_Init(SCANWIRE_NO_DISPLAY, &rect, &again, 0), 0);
        EXPECT_EQ(lastError(), SCANWIRE_ERROR_RUNNING);
        EXPECT_EQ(lastErrorText(), "Device is running");
        EXPECT_FALSE(frame().empty()) << "kind " << kind;
    }
}

TEST_F(Open, AnIndexBeyondThePresentScannersIsNoDevice) {
    ScanwireRect rect{0, 0, 256, 360};
    for (unsigned short kind : {SCANWIRE_KIND_1004, SCANWIRE_KIND_QUERY}) {
        ScanwireDeviceRecord r{};
        r.kind = kind;
        r.index = 1;
        EXPECT_EQ(Fp_Init(SCANWIRE_NO_DISPLAY, &rect, &r, 0), 0);
        EXPECT_EQ(lastError(), SCANWIRE_ERROR_NO_DEVICE);
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(Fp_Pause(1), 0);
    }
    // Closing after the failed open is harmless, and a good open follows.
    EXPECT_EQ(Fp_Uninit(0), 1);
    EXPECT_EQ(lastError(), 0);
    open();
}

TEST_F(Open, MissingArgumentsAndAbsentScanners) {
    ScanwireRect rect{0, 0, 256, 360};
    ScanwireDeviceRecord r{};
    EXPECT_EQ(Fp_Init(SCANWIRE_NO_DISPLAY, nullptr, &r, 0), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
    EXPECT_EQ(Fp_Init(SCANWIRE_NO_DISPLAY, &rect, nullptr, 0), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
    scansim::setScannerCount(0);
    r.kind = SCANWIRE_KIND_1004;
    EXPECT_EQ(Fp_Init(SCANWIRE_NO_DISPLAY, &rect, &r, 0), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NO_DEVICE);
    EXPECT_EQ(Fp_Uninit(0), 1);
}

TEST_F(Open, WithoutAConnection) {
    std::vector<std::uint8_t> buffer(640 * 640);
    ScanImageAttrib attrib{};
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(Fp_GetImage(nullptr, buffer.data()), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_EQ(Fp_Flush(), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_EQ(Fp_GetImgAttrib(&attrib), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_EQ(Fp_GetUserSpace(), -1);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_EQ(Fp_GetUSBType(1), -1);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_EQ(Fp_ReadReserved(buffer.data(), 0, 16), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_EQ(Fp_SetRollMode(0), -1);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_FAILURE);
    EXPECT_EQ(Fp_SetWindow(SCANWIRE_OWN_WINDOW, nullptr), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_DISPLAY);
    EXPECT_EQ(Fp_ShowAdjDialog(0), 0);
    // Once scancore is loaded, the firmware and sensor window calls need a device too.
    open();
    Fp_Uninit(0);
    EXPECT_EQ(Fp_UpdateFirmware(buffer.data(), 16), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_EQ(Fp_AccessImageSize(&x, &y, &w, &h, 1), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
    EXPECT_EQ(Fp_AccessImageSize(nullptr, &y, &w, &h, 1), 0);
    EXPECT_EQ(Fp_GetDefaultAttr(buffer.data(), 1), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_OPENED);
}

TEST_F(Open, RecordsOfTheKindTableWithoutAConnection) {
    ScanwireDeviceRecord r{};
    r.kind = 85;
    ASSERT_EQ(Fp_GetDevAttr(&r), 1);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
    r.kind = 99;
    EXPECT_EQ(Fp_GetDevAttr(&r), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NO_DEVICE);
    EXPECT_EQ(Fp_GetDevAttr(nullptr), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
}

using Frames = ScanwireTest;

TEST_F(Frames, TheFirstFrameAfterOpeningAndAfterAFlushIsWhite) {
    scansim::setPicture(halvesPicture().data(), kSide, kSide);
    // Frames far enough apart that the first one is still the newest when it is taken.
    scansim::setFrameIntervalMs(300);
    open();
    EXPECT_TRUE(allWhite(frame()));
    const auto live = frame();
    ASSERT_FALSE(live.empty());
    EXPECT_FALSE(allWhite(live));
    EXPECT_LT(live[640 * 400 + 100], live[640 * 400 + 540]);
    // The blank frame is only the newest one until the next frame comes: the interval stays
    // long so that a busy machine still takes it first.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Fp_Flush(), 1);
        EXPECT_TRUE(allWhite(frame())) << i;
        EXPECT_FALSE(allWhite(frame())) << i;
    }
}

TEST_F(Frames, RegionsOfTheFrameTopRowFirst) {
    scansim::setPicture(halvesPicture().data(), kSide, kSide);
    open();
    frame();
    const auto whole = frame();
    ASSERT_EQ(whole.size(), 640u * 640u);
    const ScanwireRect region{600, 630, 700, 700};  // straddles the right and bottom edges
    std::vector<std::uint8_t> part(40 * 10);
    ASSERT_EQ(Fp_GetImage(&region, part.data()), 1);
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(part[row * 40 + x], whole[(630 + row) * 640 + 600 + x]);
    const ScanwireRect bad[] = {{-1, 0, 5, 5}, {5, 0, 4, 5}, {1280, 0, 1290, 5}};
    for (const auto& r : bad) {
        EXPECT_EQ(Fp_GetImage(&r, part.data()), 0);
        EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
    }
    EXPECT_EQ(Fp_GetImage(nullptr, nullptr), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
}

TEST_F(Frames, NoFrameWithinASecondIsNoErrorAndCallbacksSeeEveryFrame) {
    open();
    ASSERT_FALSE(frame().empty());
    static std::atomic<int> calls{0}, lastSize{0};
    calls = 0;
    Fp_SetCallback([](unsigned char*, int size) {
        lastSize = size;
        ++calls;
        throw 1;  // swallowed by the capture thread
    });
    ASSERT_FALSE(frame().empty());
    ASSERT_FALSE(frame().empty());
    EXPECT_GE(calls.load(), 1);
    EXPECT_EQ(lastSize.load(), 640 * 640);
    Fp_SetCallback(nullptr);
    // Frames slower than the host's wait: it ends without a frame and without an error.
    // (The frames already on their way are taken first.)
    scansim::setFrameIntervalMs(2500);
    std::vector<std::uint8_t> buffer(640 * 640);
    int result = 1;
    for (int i = 0; i < 4 && result == 1; ++i)
        result = Fp_GetImage(nullptr, buffer.data());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lastError(), 0);
}

TEST_F(Frames, PausingCountsAndKeepsHandingOnTheLastFrame) {
    open();
    ASSERT_EQ(Fp_Pause(1), 1);
    ASSERT_EQ(Fp_Pause(1), 1);
    ASSERT_EQ(Fp_Pause(0), 1);
    ScanwireDeviceRecord r{};
    Fp_GetDevAttr(&r);
    EXPECT_EQ(r.state, SCANWIRE_STATE_PAUSED);
    EXPECT_FALSE(frame().empty());
    EXPECT_EQ(Fp_Flush(), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_NOT_SUPPORTED);
    ASSERT_EQ(Fp_Pause(0), 1);
    Fp_GetDevAttr(&r);
    EXPECT_EQ(r.state, SCANWIRE_STATE_RUNNING);
    EXPECT_EQ(Fp_Pause(0), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_RUNNING);
}

using Device = ScanwireTest;

TEST_F(Device, UserDataWithinSixteenBitsOnly) {
    open();
    const int space = Fp_GetUserSpace();
    ASSERT_GT(space, 64);
    const std::array<unsigned char, 8> data{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(Fp_WriteUserData(data.data(), 16, 8), 1) << lastError();
    std::array<unsigned char, 8> back{};
    ASSERT_EQ(Fp_ReadUserData(back.data(), 16, 8), 1);
    EXPECT_EQ(back, data);
    struct Case {
        int offset, length;
    };
    // Each of these, cut to 16 bits, would have named offset 16 and length 8.
    for (const Case c : {Case{0x10010, 8}, Case{16, 0x10008}, Case{-65520, 8}, Case{16, -1}}) {
        EXPECT_EQ(Fp_WriteUserData(data.data(), c.offset, c.length), 0);
        EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
        EXPECT_EQ(Fp_ReadUserData(back.data(), c.offset, c.length), 0);
        EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
    }
    EXPECT_EQ(Fp_ReadUserData(nullptr, 16, 8), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
}

TEST_F(Device, AttributesAndRefusedCalls) {
    open();
    ScanImageAttrib attrib{};
    ASSERT_EQ(Fp_GetImgAttrib(&attrib), 1);
    ScanAttribRange range{};
    ASSERT_EQ(Fp_GetImgAttribRange(&range), 1);
    EXPECT_EQ(Fp_GetImgAttrib(nullptr), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
    ScanProductInfo info{};
    EXPECT_EQ(Fp_GetProductInfo(&info), 1);
    EXPECT_EQ(Fp_GetProductInfo(nullptr), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_PARAMETER);
    std::vector<unsigned char> reserved(16);
    ASSERT_EQ(Fp_ReadReserved(reserved.data(), 0, 16), 1);
    // scancore refusing the call is reported as such.
    EXPECT_EQ(Fp_ReadReserved(reserved.data(), -5, 16), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_BANDWIDTH);
    EXPECT_EQ(lastErrorText(), "No enough bandwidth");
    EXPECT_EQ(Fp_WriteReserved(nullptr, 0, 16), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_BANDWIDTH);
    EXPECT_EQ(Fp_AutoAdjust(1), Fp_AutoAdjust(1));
    EXPECT_EQ(lastError(), 0);
}

TEST_F(Device, TheSensorWindowIsReadAndWrittenThroughPointers) {
    open();
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_EQ(Fp_AccessImageSize(&x, &y, &w, &h, 1), 1) << lastError();
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // Writing the same window back goes through a stopped and restarted capture thread.
    ASSERT_EQ(Fp_AccessSensorWindow(&x, &y, &w, &h, 0), 1) << lastError();
    EXPECT_FALSE(frame().empty());
}

TEST_F(Device, FirmwareUpdatesStopTheCaptureThreadMeanwhile) {
    open();
    const std::uint64_t before = scansim::framesSent();
    const std::vector<unsigned char> image(64, 0xA5);
    Fp_UpdateFirmware(image.data(), static_cast<int>(image.size()));
    // Whatever the device made of it, frames flow again afterwards.
    EXPECT_FALSE(frame().empty());
    EXPECT_GT(scansim::framesSent(), before);
}

TEST_F(Device, CountingAndBusSpeedFromSysfs) {
    sysfs->addDevice("1-2", "7d45", "1008", "12");
    sysfs->addDevice("1-3", "7d45", "100a", "480");
    std::array<unsigned short, SCANWIRE_DEVICE_LIST_SIZE> list;
    list.fill(7);
    EXPECT_EQ(Fp_GetDevNum(0, list.data()), 3);
    EXPECT_EQ(list[0], SCANWIRE_KIND_1004);
    EXPECT_EQ(list[1], SCANWIRE_KIND_1008);
    EXPECT_EQ(list[2], SCANWIRE_KIND_100A);
    EXPECT_EQ(list[3], 0);
    EXPECT_EQ(Fp_GetDevNum(SCANWIRE_KIND_1008, nullptr), 1);
    EXPECT_EQ(Fp_GetDevNum(SCANWIRE_KIND_1004, list.data()), 1);
    EXPECT_EQ(Fp_GetUSBType(0), 2);  // the first scanner runs at high speed

    SysfsTree slow;
    slow.addDevice("3-1", "7d45", "1008", "12");
    EXPECT_EQ(Fp_GetUSBType(0), 1);
    SysfsTree none;
    EXPECT_EQ(Fp_GetDevNum(0, list.data()), 0);
    EXPECT_EQ(Fp_GetUSBType(0), 1);
    none.removeBus();
    EXPECT_EQ(Fp_GetDevNum(0, list.data()), 0);
    EXPECT_EQ(lastError(), SCANWIRE_ERROR_FAILURE);
    EXPECT_EQ(Fp_GetUSBType(0), -1);
}

TEST(Exports, GetRecordExeAndTheLastErrorOfUnknownCodes) {
    EXPECT_EQ(GetRecordExe(nullptr, nullptr, nullptr), 0);
    char text[SCANWIRE_ERROR_TEXT_SIZE];
    EXPECT_EQ(Fp_SetCallback(nullptr), 1);
    EXPECT_EQ(Fp_GetLastError(text), 0);
    EXPECT_STREQ(text, "Operation successful");
}

} // namespace
