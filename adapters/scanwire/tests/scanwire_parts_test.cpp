// The GUI-free parts of scanwire: regions of a frame, the kind table, device counting
// over sysfs, error texts.
#include "adapters/scanwire/device_kinds.h"
#include "adapters/scanwire/error_texts.h"
#include "adapters/scanwire/frame_region.h"
#include "adapters/scanwire/usb_devices.h"
#include "adapters/scanwire/tests/sysfs_tree.h"

#include <gtest/gtest.h>

#include <vector>

using namespace scanwire;

namespace {

constexpr int kW = 40, kH = 30;

std::vector<std::uint8_t> numberedFrame() {
    std::vector<std::uint8_t> f(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            f[y * kW + x] = static_cast<std::uint8_t>(x + 3 * y);
    return f;
}

struct RegionCase {
    const char* name;
    int kind;
    ScanwireRect rect;
    int width, height;  // of what is copied
};

// The destination is exactly as large as the copied region: any byte written beyond it,
// or read beyond the frame, is caught by AddressSanitizer.
TEST(FrameRegion, CopiesOnlyWhatLiesInsideTheFrame) {
    const RegionCase cases[] = {
        {"inside, top rows first", 97, {5, 4, 15, 10}, 10, 6},
        {"inside, inclusive edges, bottom rows first", 81, {5, 4, 15, 10}, 11, 7},
        {"straddling the right edge", 97, {35, 2, 60, 6}, 5, 4},
        {"straddling the bottom edge", 98, {2, 25, 6, 90}, 4, 5},
        {"straddling both, old kind", 1, {30, 20, 200, 200}, 10, 10},
        {"whole frame, old kind", 17, {0, 0, kW - 1, kH - 1}, kW, kH},
        {"old kind limited by the record", 81, {0, 0, 1000, 1000}, kW, kH},
        {"starting beyond the right edge", 97, {kW, 0, kW + 10, 5}, 0, 0},
        {"starting beyond the bottom edge", 21, {0, kH + 3, 5, kH + 9}, 0, 0},
        {"empty", 97, {7, 7, 7, 7}, 0, 0},
    };
    const auto frame = numberedFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> dest(static_cast<std::size_t>(c.width) * c.height);
        const std::size_t copied =
            copyRegion(frame.data(), kW, kH, c.kind, kW, kH, c.rect, dest.empty() ? nullptr : dest.data());
        ASSERT_EQ(copied, dest.size());
        const bool bottomFirst = c.kind <= 81;
        for (int row = 0; row < c.height; ++row) {
            const int y = c.rect.top + (bottomFirst ? c.height - 1 - row : row);
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(dest[row * c.width + x], frame[y * kW + c.rect.left + x]) << row << "," << x;
        }
    }
}

TEST(FrameRegion, AcceptsOnlyOrderedRectanglesWithinTheLargestFrame) {
    EXPECT_TRUE(validRegion({0, 0, 0, 0}));
    EXPECT_TRUE(validRegion({1279, 1023, 5000, 5000}));
    EXPECT_FALSE(validRegion({-1, 0, 4, 4}));
    EXPECT_FALSE(validRegion({0, -1, 4, 4}));
    EXPECT_FALSE(validRegion({5, 0, 4, 4}));
    EXPECT_FALSE(validRegion({0, 5, 4, 4}));
    EXPECT_FALSE(validRegion({1280, 0, 1300, 4}));
    EXPECT_FALSE(validRegion({0, 1024, 4, 1030}));
}

TEST(DeviceKinds, RowsCarryTheirGeometry) {
    auto row = deviceKindRow(85);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->width, 640);
    EXPECT_EQ(row->height, 480);
    EXPECT_EQ(row->attribute3, 336);
    EXPECT_EQ(row->attribute4, 3);
    EXPECT_EQ(row->pixelFormat, 1);
    EXPECT_EQ(row->resolution, 500);
    EXPECT_EQ(row->state, 0);
    row = deviceKindRow(24);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->width, 240);
    EXPECT_EQ(row->height, 320);
    EXPECT_FALSE(deviceKindRow(0));
    EXPECT_FALSE(deviceKindRow(99));
}

TEST(ErrorTexts, EveryCodeHasAText) {
    EXPECT_STREQ(errorText(0), "Operation successful");
    EXPECT_STREQ(errorText(-272), "Initialize DirectShow failure");
    EXPECT_STREQ(errorText(-275), "Invalid pamameter");
    EXPECT_STREQ(errorText(-280), "No enough bandwidth");
    EXPECT_STREQ(errorText(-281), "No support the function");
    EXPECT_STREQ(errorText(-1), "Operation failure");
    EXPECT_STREQ(errorText(-5), "Operation failure");
    EXPECT_STREQ(errorText(-282), "Operation failure");
    EXPECT_STREQ(errorText(7), "Operation failure");
}

TEST(UsbDevices, CountsTheThreeScannersInNameOrderWithTheirSpeed) {
    scanwiretest::SysfsTree tree;
    tree.addDevice("usb1", "1d6b", "0002", "480");  // a root hub
    tree.addDevice("1-3", "7d45", "100A", "12");
    tree.addInterface("1-3:1.0");
    tree.addDevice("1-1", "7d45", "1004", "480");
    tree.addDevice("2-1", "7d45", "1008", "5000");
    tree.addDevice("2-2", "7d45", "1005", "480");   // same maker, not a scanner
    tree.addDevice("2-4", "046d", "1008", "480");
    const auto found = presentScanners();
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 3u);
    EXPECT_EQ((*found)[0].kind, 96);
    EXPECT_EQ((*found)[0].speedMbps, 480);
    EXPECT_EQ((*found)[1].kind, 98);
    EXPECT_EQ((*found)[1].speedMbps, 12);
    EXPECT_EQ((*found)[2].kind, 97);
    EXPECT_EQ((*found)[2].speedMbps, 5000);
}

TEST(UsbDevices, LowAndUnreadableSpeeds) {
    scanwiretest::SysfsTree tree;
    tree.addDevice("1-1", "7d45", "1004", "1.5");
    tree.addDevice("1-2", "7d45", "1004", "");
    const auto found = presentScanners();
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].speedMbps, 1);
    EXPECT_EQ((*found)[1].speedMbps, 0);
}

TEST(UsbDevices, NoBusIsNoDeviceList) {
    scanwiretest::SysfsTree tree;
    EXPECT_TRUE(presentScanners());
    tree.removeBus();
    EXPECT_FALSE(presentScanners());
}

} // namespace
