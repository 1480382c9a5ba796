// The extended device exports against the simulated scanner: information blocks, the
// user and reserved memory with their bounds, the read-out window, unprocessed frames and
// the firmware update.
#include "scancore/driver/tests/sim_support.h"

#include "scancore/driver/device_info.h"
#include "scancore/driver/device_session.h"

#include <cstring>
#include <numeric>
#include <vector>

using namespace scantest;

namespace {

class Extended : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(LIVESCAN_Init(), 1);
    }
};

constexpr int kUserSpace = static_cast<int>(scansim::kDefaultMemoryBytes) - ZEVA_RESERVED_SIZE;

std::vector<unsigned char> counting(std::size_t n, int seed) {
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(seed + i * 7);
    return v;
}

// A firmware image for the simulated scanner: 12-byte header, then the boot image.
std::vector<unsigned char> firmwareImage(int bodyBytes, int vendor = 0x7d45, int product = 0x1004, int required = 1) {
    std::vector<unsigned char> boot = counting(8 + bodyBytes, 3);
    boot[0] = 0xC2;  // a bootable header
    std::vector<unsigned char> image(12);
    image[0] = static_cast<unsigned char>(vendor);
    image[1] = static_cast<unsigned char>(vendor >> 8);
    image[2] = static_cast<unsigned char>(product);
    image[3] = static_cast<unsigned char>(product >> 8);
    image[6] = static_cast<unsigned char>(required);
    image[7] = static_cast<unsigned char>(required >> 8);
    const std::uint32_t sum = std::accumulate(boot.begin(), boot.end(), 0u);
    std::memcpy(image.data() + 8, &sum, 4);
    image.insert(image.end(), boot.begin(), boot.end());
    return image;
}

std::vector<unsigned char> firmwareMemory(int address, int length) {
    std::vector<unsigned char> out(length);
    for (int done = 0; done < length; done += 64) {
        int n = std::min(64, length - done);
        if (ZEVA_VendorRequest(1, 229, address + done, 0, out.data() + done, &n) != 1)
            return {};
    }
    return out;
}

} // namespace

TEST(ProductInfo, KeepsOnlyPlausibleFields) {
    struct Case {
        const char* name;
        int year, month, day;
        char code0, code1;
        const char* wantName;
        int wantYear;
        bool wantCode;
    } cases[] = {
        {"P472K", 2024, 6, 1, 'A', '1', "P472K", 2024, true},
        {"AB-12 rest", 2008, 12, 31, 'z', '9', "AB", 2008, true},
        {"X", 2007, 6, 1, 'A', '-', "X", 0, false},
        {"Y", 2200, 6, 1, '-', 'A', "Y", 0, false},
        {"Z", 2024, 13, 1, 0, 0, "Z", 0, false},
        {"W", 2024, 1, 0, 'Q', 'Q', "W", 0, true},
        {"SIXTEENCHARSLONG", 2100, 1, 1, 'a', 'b', "SIXTEENCHARSLONG", 2100, true},
    };
    for (const Case& c : cases) {
        std::uint8_t block[24] = {};
        std::memcpy(block, c.name, std::min<std::size_t>(16, std::strlen(c.name)));
        block[16] = static_cast<std::uint8_t>(c.year);
        block[17] = static_cast<std::uint8_t>(c.year >> 8);
        block[18] = static_cast<std::uint8_t>(c.month);
        block[19] = static_cast<std::uint8_t>(c.day);
        block[20] = static_cast<std::uint8_t>(c.code0);
        block[21] = static_cast<std::uint8_t>(c.code1);
        const ScanProductInfo info = scancore::productInfoFromBlock(block);
        EXPECT_EQ(std::string(info.name, strnlen(info.name, 16)), c.wantName) << c.name;
        EXPECT_EQ(info.year, c.wantYear) << c.name;
        EXPECT_EQ(info.month, c.wantYear ? c.month : 0) << c.name;
        EXPECT_EQ(info.code[0] != 0, c.wantCode) << c.name;
        EXPECT_EQ(info.unused[0] | info.unused[1], 0);
    }
}

TEST_F(Extended, InformationBlocksFromTheScanner) {
    ScanProductInfo info{};
    ASSERT_EQ(LIVESCAN_GetProductInfo(0, &info), 1);
    EXPECT_STREQ(std::string(info.name, strnlen(info.name, 16)).c_str(), "P472KSIM");
    EXPECT_EQ(info.year, 2024);
    EXPECT_EQ(info.day, 1);

    unsigned char hardware[ZEVA_HARDWARE_INFO_SIZE] = {};
    scansim::setHardwareType(2);
    ASSERT_EQ(ZEVA_GetHardwareInfo(0, hardware), 1);
    EXPECT_EQ(hardware[3], 2);
    EXPECT_EQ(ZEVA_GetUserSpace(0), kUserSpace);

    unsigned char block[ZEVA_DEFAULT_ATTR_SIZE] = {};
    ASSERT_EQ(ZEVA_GetDefaultAttr(0, block, 1), 1);
    EXPECT_EQ(std::vector<unsigned char>(block, block + 23), scansim::defaultBlock(true));
    block[8] = 99;   // brightness
    block[9] = 77;   // contrast
    block[12] = 11;  // frame rate
    ASSERT_EQ(ZEVA_SetDefaultAttr(0, block, 0), 1);
    EXPECT_EQ(scansim::defaultBlock(false), std::vector<unsigned char>(block, block + 23));
    ScanImageAttrib current{};
    ASSERT_EQ(ZEVA_GetImgAttrib(0, &current), 1);
    EXPECT_EQ(current.brightness, 99);
    EXPECT_EQ(current.contrast, 77);
    EXPECT_EQ(current.frameRate, 11);

    scansim::failRequest(225, true);
    EXPECT_EQ(ZEVA_GetProductInfo(0, &info), LIVESCAN_ERROR_DEVICE_ACCESS);
    scansim::failRequest(187, true);
    EXPECT_EQ(ZEVA_GetHardwareInfo(0, hardware), LIVESCAN_ERROR_DEVICE_ACCESS);
    EXPECT_EQ(ZEVA_GetUserSpace(0), LIVESCAN_ERROR_DEVICE_ACCESS);
}

TEST_F(Extended, RefusalsWithoutArgumentsOrDevice) {
    EXPECT_EQ(ZEVA_GetProductInfo(0, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(ZEVA_GetHardwareInfo(0, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(ZEVA_GetDefaultAttr(0, nullptr, 0), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(ZEVA_SetDefaultAttr(0, nullptr, 0), 0);
    EXPECT_EQ(ZEVA_SetAlg(0, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(ZEVA_GetFPRawData(0, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(ZEVA_UpdateFirmware(0, nullptr, 100), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(ZEVA_GetUserSpace(1), LIVESCAN_ERROR_NO_DEVICE) << "channel check";
    LIVESCAN_Close();

    unsigned char buffer[64] = {};
    ScanProductInfo info{};
    int w = 0, h = 0;
    EXPECT_EQ(ZEVA_GetUserSpace(0), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_ReadUserData(0, buffer, 0, 1), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(LIVESCAN_WriteUserData(0, buffer, 0, 1), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_ReadReserved(0, buffer, 0, 1), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_GetProductInfo(0, &info), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_GetDefaultAttr(0, buffer, 0), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_GetFPRawSize(0, &w, &h), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_GetFPRawData(0, buffer), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_AccessImageSize(0, &w, &h, &w, &h, 1), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(ZEVA_UpdateFirmware(0, buffer, 64), LIVESCAN_ERROR_PARAMETER);
}

TEST_F(Extended, UserDataRoundTripsAcrossChunks) {
    const auto data = counting(5000, 11);
    ASSERT_EQ(LIVESCAN_WriteUserData(0, data.data(), 100, 5000), 1);
    EXPECT_EQ(scansim::readMemory(ZEVA_RESERVED_SIZE + 100, 5000), data) << "stored at 10240 + offset";
    std::vector<unsigned char> back(5000);
    ASSERT_EQ(ZEVA_ReadUserData(0, back.data(), 100, 5000), 1);
    EXPECT_EQ(back, data);
    EXPECT_GE(scansim::requestCount(228), 4) << "at most 4096 bytes per request";

    scansim::failRequest(228, true);
    EXPECT_EQ(ZEVA_ReadUserData(0, back.data(), 0, 16), LIVESCAN_ERROR_DEVICE_ACCESS);
}

TEST_F(Extended, MemoryOutsideItsAreaIsRefusedAndNothingIsWritten) {
    scansim::installShiftCalibration(0, 0);
    const auto reserved = scansim::readMemory(0, ZEVA_RESERVED_SIZE);
    const auto user = scansim::readMemory(ZEVA_RESERVED_SIZE, kUserSpace);
    const auto data = counting(64, 5);
    struct Case { bool reservedArea; int offset, length; int result; } cases[] = {
        {false, -1, 16, -1},                       // would land in the reserved area
        {false, -ZEVA_RESERVED_SIZE + 128, 16, -1},  // right onto the calibration record
        {false, 0, -1, -1},
        {false, kUserSpace - 15, 16, -1},
        {false, kUserSpace - 16, 16, 1},
        {false, 0x7FFFFFF0, 64, -1},                 // offset + length overflows an int
        {true, -16, 16, -1},
        {true, ZEVA_RESERVED_SIZE - 8, 16, -1},      // would run into the user area
    };
    for (const Case& c : cases) {
        int rc = c.reservedArea ? ZEVA_WriteReserved(0, data.data(), c.offset, c.length)
                                : ZEVA_WriteUserData(0, data.data(), c.offset, c.length);
        EXPECT_EQ(rc, c.result) << c.reservedArea << " " << c.offset << " " << c.length;
        if (c.result == 1)
            continue;
        std::vector<unsigned char> scratch(64);
        rc = c.reservedArea ? ZEVA_ReadReserved(0, scratch.data(), c.offset, c.length)
                            : ZEVA_ReadUserData(0, scratch.data(), c.offset, c.length);
        EXPECT_EQ(rc, c.result) << "read " << c.offset;
    }
    EXPECT_EQ(scansim::readMemory(0, ZEVA_RESERVED_SIZE), reserved) << "the calibration is untouched";
    auto expectedUser = user;
    std::copy(data.begin(), data.begin() + 16, expectedUser.end() - 16);  // the one write that fits
    EXPECT_EQ(scansim::readMemory(ZEVA_RESERVED_SIZE, kUserSpace), expectedUser);

    std::vector<unsigned char> record(16);
    ASSERT_EQ(ZEVA_ReadReserved(0, record.data(), 128, 16), 1);
    EXPECT_EQ(record[0], 0x41);
    EXPECT_EQ(record[1], 0x42);
}

TEST_F(Extended, NoUserAreaOnAScannerWithOnlyReservedMemory) {
    scansim::setMemoryBytes(ZEVA_RESERVED_SIZE);
    unsigned char b[4] = {1, 2, 3, 4};
    EXPECT_EQ(LIVESCAN_GetUserSpace(0), 0);
    EXPECT_EQ(ZEVA_WriteUserData(0, b, 0, 1), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(ZEVA_ReadUserData(0, b, 0, 1), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(ZEVA_WriteReserved(0, b, ZEVA_RESERVED_SIZE - 4, 4), 1);
}

TEST_F(Extended, UnprocessedFramesHaveTheSizeTheSensorSends) {
    scansim::setPicture(patternPicture().data(), scansim::kSensorSide, scansim::kSensorSide);
    int w = 0, h = 0;
    ASSERT_EQ(ZEVA_GetFPRawSize(0, &w, &h), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 640);
    std::vector<unsigned char> frame(w * h);
    ASSERT_EQ(ZEVA_GetFPRawData(0, frame.data()), 1);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += frame[y * w + x] != patternAt(32 + x, 32 + y);
    EXPECT_EQ(wrong, 0) << "no post-processing, no mark";
    EXPECT_EQ(ZEVA_GetFPRawSize(0, nullptr, &h), LIVESCAN_ERROR_PARAMETER);
}

TEST_F(Extended, CalibratedScannerReportsTheLargerRawFrame) {
    LIVESCAN_Close();
    scansim::setPicture(patternPicture().data(), scansim::kSensorSide, scansim::kSensorSide);
    scansim::installShiftCalibration(0, 0);
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(ZEVA_AccessImageSize(0, &x, &y, &w, &h, 1), 1);
    EXPECT_EQ(w, 640) << "the read-out request reports the output inside the sensor frame";
    ASSERT_EQ(ZEVA_GetFPRawSize(0, &w, &h), 1);
    ASSERT_EQ(w, 672) << "a buffer sized from this must hold what ZEVA_GetFPRawData writes";
    ASSERT_EQ(h, 672);
    std::vector<unsigned char> frame(672 * 672 + 64, 0xEE);
    ASSERT_EQ(ZEVA_GetFPRawData(0, frame.data()), 1);
    EXPECT_EQ(frame[0], patternAt(16, 16));
    EXPECT_EQ(frame[671 * 672 + 671], patternAt(16 + 671, 16 + 671));
    EXPECT_EQ(frame[672 * 672], 0xEE) << "nothing beyond the frame";
}

TEST_F(Extended, ReadOutWindowWrittenAndReadBack) {
    int x = 10, y = 20, w = 640, h = 640;
    ASSERT_EQ(ZEVA_AccessImageSize(0, &x, &y, &w, &h, 0), 1);
    int sx, sy, sw, sh;
    scansim::sensorWindow(&sx, &sy, &sw, &sh);
    EXPECT_EQ(sx, 10);
    EXPECT_EQ(sy, 20);
    EXPECT_EQ(sw, 640);
    x = y = w = h = 0;
    ASSERT_EQ(ZEVA_AccessImageSize(0, &x, &y, &w, &h, 1), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(ZEVA_AccessImageSize(0, &x, &y, nullptr, &h, 0), LIVESCAN_ERROR_PARAMETER);
}

TEST_F(Extended, AlgorithmSwitchFollowsBitZero) {
    const unsigned char flags[] = {0xFE, 0x01, 0x03};
    ASSERT_EQ(ZEVA_SetAlg(0, &flags[0]), 1);
    EXPECT_EQ(scancore::session().algorithm.load(), 0);
    ASSERT_EQ(ZEVA_SetAlg(0, &flags[2]), 1);
    EXPECT_EQ(scancore::session().algorithm.load(), 1);
}

TEST_F(Extended, FirmwareUpdateChecksTheImageBeforeWriting) {
    auto good = firmwareImage(200);
    auto badSum = good;
    badSum[40] ^= 1;
    struct Case { const char* what; std::vector<unsigned char> image; int length; int result; } cases[] = {
        {"next product", firmwareImage(200, 0x7d45, 0x1005), -1, -1},
        {"other vendor", firmwareImage(200, 0x1234, 0x1004), -1, -1},
        {"newer hardware", firmwareImage(200, 0x7d45, 0x1004, 2), -1, -1},
        {"bad sum", badSum, -1, -1},
        {"header only", good, 12, -1},
        {"cut in the boot header", good, 19, -1},
        {"zero length", good, 0, -1},
        {"beyond 16-bit addresses", firmwareImage(0x10000), -1, -1},
    };
    for (Case& c : cases) {
        scansim::clearRequests();
        const int length = c.length < 0 ? static_cast<int>(c.image.size()) : c.length;
        EXPECT_EQ(ZEVA_UpdateFirmware(0, c.image.data(), length), c.result) << c.what;
        EXPECT_EQ(scansim::requestCount(229), 0) << c.what << ": nothing written";
    }
    EXPECT_EQ(ZEVA_UpdateFirmware(0, firmwareImage(100, 0x7d45, 0x1003).data(), 12 + 108), 1)
        << "firmware of the product before is accepted";
}

TEST_F(Extended, FirmwareUpdateWritesVerifiesAndMarksAnUnfinishedUpdate) {
    const auto image = firmwareImage(300);
    ASSERT_EQ(ZEVA_UpdateFirmware(0, image.data(), static_cast<int>(image.size())), 1);
    EXPECT_EQ(firmwareMemory(0, 308), std::vector<unsigned char>(image.begin() + 12, image.end()));
    const auto requests = scansim::requests();
    ASSERT_FALSE(requests.empty());
    int headers = 0;
    for (const auto& r : requests)
        if (r.request == 229 && !r.toHost && r.value == 0) {
            EXPECT_EQ(r.data.size(), 8u);
            if (++headers == 1) {
                const std::vector<unsigned char> unfinished = {0xC0, 0x45, 0x7d, 0x04, 0x10, 0x01, 0xA0, 0x00};
                EXPECT_EQ(r.data, unfinished) << "first the unfinished mark, with the image's vendor and product";
            }
        }
    EXPECT_EQ(headers, 2);

    // The simulated firmware memory holds 16384 bytes: this body cannot be written.
    const auto tooLarge = firmwareImage(20000);
    EXPECT_EQ(ZEVA_UpdateFirmware(0, tooLarge.data(), static_cast<int>(tooLarge.size())), LIVESCAN_ERROR_DEVICE_ACCESS);
    const auto header = firmwareMemory(0, 8);
    ASSERT_EQ(header.size(), 8u);
    EXPECT_EQ(header[0], 0xC0);
    EXPECT_EQ(header[1] | header[2] << 8, 0x7d45);
    unsigned char rate = 0;
    int n = 1;
    EXPECT_EQ(ZEVA_VendorRequest(1, 179, 0, 0, &rate, &n), 1) << "other requests pass again after the update";
}
