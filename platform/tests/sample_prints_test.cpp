#include "platform/testing/sample_prints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using vz::test::loadGreyTiff;

TEST(PlatformSamplePrints, EverySampleOfTheSetLoadsAsGrey) {
    if (!std::filesystem::exists(vz::test::sharedDataFolder() / "fingerprints"))
        GTEST_SKIP() << "shared reference data is not on this machine";
    for (int finger = 101; finger <= 110; ++finger)
        for (int impression = 1; impression <= 8; ++impression) {
            auto print = vz::test::samplePrint(finger, impression);
            ASSERT_TRUE(print) << finger << "_" << impression;
            EXPECT_EQ(print->pixels.size(), std::size_t(print->width) * print->height);
        }
}

// A 3 x 2 big-endian TIFF whose rows sit in two strips out of order.
TEST(PlatformSamplePrints, StripsAreReadInTheirListedOrder) {
    std::string f("MM\0*\0\0\0\x08", 8);
    auto u16 = [&](int v) { f += char(v >> 8); f += char(v & 255); };
    auto u32 = [&](long v) { u16(int(v >> 16)); u16(int(v & 0xFFFF)); };
    auto entry = [&](int tag, int type, long count, long value) {
        u16(tag); u16(type); u32(count);
        if (type == 3 && count == 1) { u16(int(value)); u16(0); } else u32(value);
    };
    u16(6);
    entry(256, 3, 1, 3);
    entry(257, 3, 1, 2);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 1);
    entry(273, 4, 2, 8 + 2 + 6 * 12 + 4);  // strip offsets listed after the directory
    entry(278, 3, 1, 1);
    u32(0);
    const long pixels = long(f.size()) + 8;
    u32(pixels + 3);  // row 0 is stored second
    u32(pixels);
    f += "\x04\x05\x06\x01\x02\x03";
    const auto file = std::filesystem::temp_directory_path() / "vz-sample-prints-strips.tif";
    std::ofstream(file, std::ios::binary) << f;
    auto picture = loadGreyTiff(file);
    std::filesystem::remove(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(PlatformSamplePrints, BrokenFilesAreRefused) {
    const auto file = std::filesystem::temp_directory_path() / "vz-sample-prints-test.tif";
    // A little-endian header whose first directory lies past the end of the file.
    const std::string cases[] = {"", "II*", std::string("II*\0\xff\0\0\0", 8), "MM\0*\0\0\0\x08\0\0"};
    for (const auto& bytes : cases) {
        std::ofstream(file, std::ios::binary) << bytes;
        EXPECT_FALSE(loadGreyTiff(file)) << bytes.size();
    }
    std::filesystem::remove(file);
    EXPECT_FALSE(loadGreyTiff("/nonexistent/print.tif"));
}

}  // namespace
