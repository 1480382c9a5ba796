// The interface frame against the simulated scanner: discovery, Init and Close, the
// calling order with and without calibration, texts, channel checks and the capture window.
#include "scancore/driver/tests/sim_support.h"

#include "scancore/driver/device_session.h"

#include <cstring>
#include <mutex>
#include <vector>

using namespace scantest;

namespace {

class Interface : public SimTest {};

// Expected output pixel of the uncalibrated simulator: the sensor window starts at (32, 32).
std::uint8_t uncorrected(int x, int y) { return patternAt(32 + x, 32 + y); }

void expectFrame(const std::vector<std::uint8_t>& image, int width, int height,
                 std::uint8_t (*expected)(int, int), int offsetX = 0, int offsetY = 0) {
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int i = y * width + x;
            std::uint8_t want = expected(x + offsetX, y + offsetY);
            if (i < 64)
                want = static_cast<std::uint8_t>((want & 0xFE) | (image[i] & 1));  // the mark
            if (image[i] != want && ++wrong < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(image[i]) << ", expected " << int(want);
        }
    EXPECT_EQ(wrong, 0);
}

std::uint64_t expectedMark() {
    std::uint64_t bits = 0;
    std::memcpy(&bits, "VZscan10", 8);
    return bits;
}

// A smooth picture: no block has texture, so no finger is found.
std::uint8_t gradientAt(int x, int y) { return static_cast<std::uint8_t>(200 + (x + y) / 32); }

std::vector<std::uint8_t> gradientPicture() {
    std::vector<std::uint8_t> p(scansim::kSensorSide * scansim::kSensorSide);
    for (int y = 0; y < scansim::kSensorSide; ++y)
        for (int x = 0; x < scansim::kSensorSide; ++x)
            p[y * scansim::kSensorSide + x] = gradientAt(x, y);
    return p;
}

} // namespace

TEST_F(Interface, NoScannerMeansNoCountAndNoInit) {
    scansim::setScannerCount(0);
    EXPECT_EQ(LIVESCAN_GetDevCount(), 0);
    EXPECT_EQ(LIVESCAN_Init(), LIVESCAN_ERROR_NO_DEVICE);
    EXPECT_EQ(LIVESCAN_GetChannelCount(), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(LIVESCAN_Close(), LIVESCAN_ERROR_NOT_INITIALIZED);
}

TEST_F(Interface, CountsScannersAndOpensTheChosenOne) {
    scansim::setScannerCount(3);
    EXPECT_EQ(LIVESCAN_GetDevCount(), 3);
    ASSERT_EQ(LIVESCAN_SetActiveDev(1), LIVESCAN_SUCCESS);
    ASSERT_EQ(LIVESCAN_Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(LIVESCAN_GetChannelCount(), 1);
    ASSERT_NE(ZEVA_GetDeviceObject(), nullptr);
    EXPECT_EQ(ZEVA_GetDeviceObject()->linkIndex, 1);
    EXPECT_EQ(ZEVA_GetDeviceObject()->linkCount, 3);
    EXPECT_EQ(ZEVA_GetDeviceObject()->vendorId, 0x7d45);
    ASSERT_NE(ZEVA_GetDeviceObject()->bulkIn, nullptr);
    EXPECT_EQ(ZEVA_GetDeviceObject()->bulkIn->maxPacketSize, 512);
    EXPECT_STREQ(ZEVA_GetDeviceObject()->manufacturer, "Tavrin");
}

TEST_F(Interface, SetActiveDevRangeAndTiming) {
    struct Case { int index; int result; } cases[] = {{-1, 1}, {0, 1}, {8, 1}, {9, -1}, {-2, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(LIVESCAN_SetActiveDev(c.index), c.result) << c.index;
    ASSERT_EQ(LIVESCAN_SetActiveDev(-1), 1);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    EXPECT_EQ(LIVESCAN_SetActiveDev(0), LIVESCAN_ERROR_NO_AUTHORIZATION);
}

TEST_F(Interface, InitTwiceOpensOnce) {
    ASSERT_EQ(LIVESCAN_Init(), LIVESCAN_SUCCESS);
    const std::size_t sent = scansim::requests().size();
    ScanDeviceObject* device = ZEVA_GetDeviceObject();
    EXPECT_EQ(LIVESCAN_Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(scansim::requests().size(), sent);
    EXPECT_EQ(ZEVA_GetDeviceObject(), device);
    EXPECT_EQ(LIVESCAN_Close(), LIVESCAN_SUCCESS);
    EXPECT_EQ(LIVESCAN_Close(), LIVESCAN_ERROR_NOT_INITIALIZED);
}

TEST_F(Interface, InitAppliesTheUserDefaultsAndFailsWithoutDefaultsOrRanges) {
    std::vector<std::uint8_t> block = scansim::defaultBlock(false);
    block[8] = 140;   // brightness
    block[9] = 90;    // contrast
    block[12] = 12;   // frame rate
    scansim::setDefaultBlock(false, block.data());
    ASSERT_EQ(LIVESCAN_Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(scansim::brightness(), 140);
    EXPECT_EQ(scansim::contrast(), 90);
    EXPECT_EQ(scansim::frameRate(), 12);
    LIVESCAN_Close();

    scansim::setRangesAvailable(false);
    EXPECT_EQ(LIVESCAN_Init(), LIVESCAN_SUCCESS) << "defaults alone are enough";
    LIVESCAN_Close();
    scansim::failRequest(227, true);
    EXPECT_EQ(LIVESCAN_Init(), LIVESCAN_ERROR_DEVICE_DENIED);
    EXPECT_EQ(ZEVA_GetDeviceObject(), nullptr);
}

TEST_F(Interface, CallingOrderDeliversTheUncalibratedFrame) {
    scansim::setPicture(patternPicture().data(), scansim::kSensorSide, scansim::kSensorSide);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    scancore::session().algorithm = 0;  // the finger filter is tested on its own
    ASSERT_EQ(LIVESCAN_GetChannelCount(), 1);
    int w = 0, h = 0;
    ASSERT_EQ(LIVESCAN_GetMaxImageSize(0, &w, &h), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 640);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    std::vector<std::uint8_t> image(640 * 640);
    ASSERT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
    ASSERT_EQ(LIVESCAN_EndCapture(0), 1);
    expectFrame(image, 640, 640, uncorrected);
    EXPECT_EQ(markBits(image.data()), expectedMark());
    EXPECT_TRUE(scansim::streaming());
    EXPECT_EQ(scansim::requestCount(176), 1);
    EXPECT_EQ(LIVESCAN_Close(), 1);
    EXPECT_FALSE(scansim::streaming()) << "the last user stops the stream";
}

TEST_F(Interface, CallingOrderCorrectsDistortionOfACalibratedScanner) {
    scansim::setPicture(patternPicture().data(), scansim::kSensorSide, scansim::kSensorSide);
    scansim::installShiftCalibration(20, -10);  // measured nodes 2 px right, 1 px up
    ASSERT_EQ(LIVESCAN_Init(), 1);
    scancore::session().algorithm = 0;
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    int x, y, w, h;
    scansim::sensorWindow(&x, &y, &w, &h);
    EXPECT_EQ(w, 672);
    EXPECT_EQ(h, 672);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 16);
    std::vector<std::uint8_t> image(640 * 640);
    ASSERT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
    // Output (ox, oy) is map entry (ox + 16, oy + 16), measured 2 px right and 1 px up, of a
    // sensor frame that starts at (16, 16).
    expectFrame(image, 640, 640, [](int ox, int oy) { return patternAt(ox + 34, oy + 31); });
}

TEST_F(Interface, StoredShadingIsRemoved) {
    scansim::setPicture(patternPicture().data(), scansim::kSensorSide, scansim::kSensorSide);
    std::vector<std::int8_t> offsets(20 * 20);
    for (int by = 0; by < 20; ++by)
        for (int bx = 0; bx < 20; ++bx)
            offsets[by * 20 + bx] = static_cast<std::int8_t>(bx - by);
    scansim::installShading(32, 32, offsets);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    scancore::session().algorithm = 0;
    std::vector<std::uint8_t> image(640 * 640);
    ASSERT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1);
    expectFrame(image, 640, 640, [](int x, int y) {
        return static_cast<std::uint8_t>(std::clamp(uncorrected(x, y) + x / 32 - y / 32, 0, 255));
    });
}

TEST_F(Interface, HostWindowGetsExactlyItsBytes) {
    scansim::setPicture(patternPicture().data(), scansim::kSensorSide, scansim::kSensorSide);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    scancore::session().algorithm = 0;
    ASSERT_EQ(LIVESCAN_SetCaptWindow(0, 120, 200, 400, 400), 1);
    std::vector<std::uint8_t> buffer(640 * 640, 0xAB);
    ASSERT_EQ(LIVESCAN_GetFPRawData(0, buffer.data()), 1);
    EXPECT_TRUE(std::all_of(buffer.begin() + 160000, buffer.end(), [](std::uint8_t b) { return b == 0xAB; }));
    std::vector<std::uint8_t> window(buffer.begin(), buffer.begin() + 160000);
    // The window's first row holds frame pixels from (120, 200) on, after the mark of row 0.
    expectFrame(window, 400, 400, [](int x, int y) { return uncorrected(x, y); }, 120, 200);
    int wx, wy, ww, wh;
    LIVESCAN_GetCaptWindow(0, &wx, &wy, &ww, &wh);
    EXPECT_EQ(ww * wh, 160000);
}

TEST_F(Interface, CaptureWindowRules) {
    ASSERT_EQ(LIVESCAN_Init(), 1);
    struct Case { int x, y, w, h, result; } cases[] = {
        {0, 0, 402, 400, -1}, {400, 0, 240, 240, 1}, {401, 0, 240, 240, -1}, {0, 0, 236, 240, -1},
        {0, 0, 640, 644, -1}, {-4, 0, 240, 240, -1}, {0, 400, 240, 240, 1},  {0, 0, 640, 640, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LIVESCAN_SetCaptWindow(0, c.x, c.y, c.w, c.h), c.result) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(LIVESCAN_SetDefaultImageCapture(0), 1);
    int x, y, w, h;
    LIVESCAN_GetCaptWindow(0, &x, &y, &w, &h);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 400);
    LIVESCAN_GetImageSize(&w, &h);
    EXPECT_EQ(w, 400);
    LIVESCAN_Close();
    LIVESCAN_GetCaptWindow(0, &x, &y, &w, &h);
    EXPECT_EQ(w, 640) << "Close resets the window";
}

TEST_F(Interface, ChannelChecks) {
    int value = 0;
    EXPECT_EQ(LIVESCAN_GetBright(0, &value), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(LIVESCAN_BeginCapture(0), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(LIVESCAN_EndCapture(0), LIVESCAN_ERROR_NOT_INITIALIZED);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    EXPECT_EQ(LIVESCAN_GetBright(1, &value), LIVESCAN_ERROR_NO_DEVICE);
    EXPECT_EQ(LIVESCAN_BeginCapture(-1), LIVESCAN_ERROR_NO_DEVICE);
    EXPECT_EQ(LIVESCAN_EndCapture(1), LIVESCAN_ERROR_NO_AUTHORIZATION);
    EXPECT_EQ(LIVESCAN_EndCapture(0), 1);
    EXPECT_EQ(LIVESCAN_GetBright(0, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(LIVESCAN_GetBright(0, &value), 1);
    std::vector<std::uint8_t> image(640 * 640);
    EXPECT_EQ(LIVESCAN_GetFPRawData(3, image.data()), LIVESCAN_ERROR_NO_DEVICE);
    EXPECT_EQ(LIVESCAN_GetFPRawData(0, nullptr), LIVESCAN_ERROR_PARAMETER);
}

TEST_F(Interface, DeviceStateAndVersionTexts) {
    EXPECT_EQ(LIVESCAN_GetDeviceState(), LIVESCAN_ERROR_NOT_INITIALIZED);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    EXPECT_EQ(LIVESCAN_GetDeviceState(), LIVESCAN_STATE_READY);
    EXPECT_EQ(LIVESCAN_GetVersion(), 100);
    char version[7];
    ASSERT_EQ(LIVESCAN_Get_Version(version), 1);
    EXPECT_STREQ(version, "VX1.60");
    int code = 0;
    ASSERT_EQ(LIVESCAN_GetCode(&code), 1);
    EXPECT_EQ(std::memcmp(&code, "0012", 4), 0);
    EXPECT_EQ(LIVESCAN_GetCode(nullptr), -1);
    EXPECT_EQ(LIVESCAN_IsSupportPreview(), 0);
    int w = 0, h = 0;
    EXPECT_EQ(LIVESCAN_GetPreviewImageSize(0, &w, &h), LIVESCAN_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 640);
}

TEST_F(Interface, ErrorTextsInBothLanguages) {
    struct Case { const char* language; int code; int result; const char* text; } cases[] = {
        {"en_US.UTF-8", -1, 1, "Invalid parameter"},
        {"en_US.UTF-8", -101, 1, "Device access denied"},
        {"en_US.UTF-8", -103, 1, "DirectShow initialization failed"},
        {"en_US.UTF-8", -6, 1, "Invalid error code"},
        {"en_US.UTF-8", -7, 1, "No authorization"},
        {"zh_CN.UTF-8", -3, 1, "功能未实现"},
        {"zh_CN.UTF-8", -4, 1, "设备不存在"},
        {"en_US.UTF-8", 0, -6, "Invalid error code"},
        {"en_US.UTF-8", -104, -6, "Invalid error code"},
        {"en_US.UTF-8", 1, -6, "Invalid error code"},
        {"zh_CN.UTF-8", -5, 1, "设备未初始化"},
        {"zh_CN.UTF-8", -101, 1, "未知错误"},
        {"zh_CN.UTF-8", -103, 1, "没有足够USB带宽"},
        {"zh_CN.UTF-8", -8, -6, "非法的错误号"},
        {"zh_TW.UTF-8", -2, 1, "Not enough memory"},
    };
    for (const Case& c : cases) {
        ScopedLanguage language(c.language);
        char text[LIVESCAN_ERROR_TEXT_SIZE];
        EXPECT_EQ(LIVESCAN_GetErrorInfo(c.code, text), c.result) << c.language << " " << c.code;
        EXPECT_STREQ(text, c.text) << c.language << " " << c.code;
    }
    EXPECT_EQ(LIVESCAN_GetErrorInfo(-1, nullptr), -1);
}

TEST_F(Interface, DescriptionFollowsLanguageAndImageSize) {
    char text[LIVESCAN_DESC_TEXT_SIZE];
    {
        ScopedLanguage language("C");
        ASSERT_EQ(LIVESCAN_GetDesc(text), 1);
        EXPECT_STREQ(text, "API for image capturing of live scan device");
    }
    ScopedLanguage language("zh_CN.GBK");
    ASSERT_EQ(LIVESCAN_GetDesc(text), 1);
    EXPECT_STREQ(text, "活体指纹采集设备应用程序接口, 符合公安部标准 GA/T 626.1-2010. ");
    scancore::session().outputSize = scancore::FrameSize{400, 640};
    ASSERT_EQ(LIVESCAN_GetDesc(text), 1);
    scancore::session().outputSize = scancore::FrameSize{640, 640};
    EXPECT_STREQ(text, "活体指纹采集设备应用程序接口.");
    EXPECT_EQ(LIVESCAN_GetDesc(nullptr), 1);
}

TEST_F(Interface, BitmapFrames) {
    scansim::setPicture(gradientPicture().data(), scansim::kSensorSide, scansim::kSensorSide);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    scancore::session().algorithm = 0;
    std::vector<std::uint8_t> bitmap(400 * 400 + 1078 + 64, 0xCD);
    EXPECT_EQ(LIVESCAN_GetFPBmpDataEx(0, bitmap.data(), 255, 400), -1);
    EXPECT_EQ(LIVESCAN_GetFPBmpDataEx(0, bitmap.data(), 258, 400), -1) << "padded rows would overrun";
    EXPECT_EQ(LIVESCAN_GetFPBmpDataEx(0, bitmap.data(), 644, 400), -1);
    ASSERT_EQ(LIVESCAN_GetFPBmpData(0, bitmap.data()), 1);
    EXPECT_EQ(bitmap[0], 'B');
    EXPECT_EQ(bitmap[8], 'k');
    EXPECT_EQ(bitmap[9], 'q');
    std::uint32_t size, offset, width, height, ppm;
    std::memcpy(&size, &bitmap[2], 4);
    std::memcpy(&offset, &bitmap[10], 4);
    std::memcpy(&width, &bitmap[18], 4);
    std::memcpy(&height, &bitmap[22], 4);
    std::memcpy(&ppm, &bitmap[38], 4);
    EXPECT_EQ(size, 400u * 400 + 1078);
    EXPECT_EQ(offset, 1078u);
    EXPECT_EQ(width, 400u);
    EXPECT_EQ(height, 400u);
    EXPECT_EQ(ppm, 19680u);
    EXPECT_EQ(bitmap[54 + 4 * 200], 200);
    EXPECT_EQ(bitmap[54 + 4 * 200 + 3], 0);
    EXPECT_TRUE(std::all_of(bitmap.end() - 64, bitmap.end(), [](std::uint8_t b) { return b == 0xCD; }));
    // No finger on the pattern: the window is centred and placed at row 576 - 400.
    const std::uint8_t* lastRow = bitmap.data() + 1078 + 399 * 400;  // the image's top row
    EXPECT_EQ(markBits(lastRow), expectedMark());
    const std::uint8_t* firstRow = bitmap.data() + 1078;             // the image's bottom row
    EXPECT_EQ(firstRow[10], gradientAt(32 + 120 + 10, 32 + 176 + 399));
    EXPECT_EQ(lastRow[100], gradientAt(32 + 120 + 100, 32 + 176));
}

// The next channel check probes the scanner, however recent the last probe.
static void dueProbe() {
    std::lock_guard<std::mutex> guard(scancore::session().probeLock);
    scancore::session().lastProbeMs = 0;
}

TEST_F(Interface, ALostScannerIsOpenedAgainOrReportedMissing) {
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    ASSERT_NE(ZEVA_GetCaptureEngine(), nullptr);
    // The frame-rate probe fails once: the link is opened again and the engine dropped.
    scansim::failRequest(179, true);
    dueProbe();
    int value = 0;
    EXPECT_EQ(LIVESCAN_GetContrast(0, &value), 1);
    EXPECT_EQ(ZEVA_GetCaptureEngine(), nullptr);
    scansim::failRequest(179, false);
    std::vector<std::uint8_t> image(640 * 640);
    EXPECT_EQ(LIVESCAN_GetFPRawData(0, image.data()), 1) << "a new engine starts";

    scansim::failRequest(179, true);
    scansim::setScannerCount(0);
    dueProbe();
    EXPECT_EQ(LIVESCAN_GetContrast(0, &value), LIVESCAN_ERROR_NO_DEVICE);
}
