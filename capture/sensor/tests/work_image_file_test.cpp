// The sensor dialog's own work-image file: header fields, palette, row order.
#include "capture/sensor/work_image_file.h"
#include "platform/testing/temp_env.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vz::capture {
namespace {

// Each byte goes through uint8_t first, because a negative char would spread its sign bits over
// the higher bytes. The caller keeps at + 3 inside the string.
std::uint32_t le32(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

struct Size {
    int width, height;
    // Bytes per stored row: the width rounded up to a multiple of four, so 3 gives 4 and 5 gives
    // 8.
    std::uint32_t stride;
};

class WorkImageFile : public ::testing::TestWithParam<Size> {};

TEST_P(WorkImageFile, WritesHeadersPaletteAndBottomUpRows)
{
    const Size size = GetParam();
    test::TempFolder folder;
    std::vector<std::uint8_t> pixels(std::size_t(size.width) * size.height);
    // Neighbouring pixels differ (3, 10, 17, ...), so a shifted or swapped row shows up in the
    // comparison.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t(i * 7 + 3);
    // Kept to show that the writer does not flip or change the caller's pixels in place.
    const std::vector<std::uint8_t> before = pixels;
    ASSERT_EQ(writeWorkImage(folder / "Finger.bmp", pixels.data(), size.width, size.height), 1);
    EXPECT_EQ(pixels, before);

    const std::string b = test::readBytes(folder / "Finger.bmp");
    const std::uint32_t image = size.stride * std::uint32_t(size.height);
    // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes make 1078. A
    // wrong size must stop the test here, since the reads below index up to it.
    ASSERT_EQ(b.size(), 1078u + image);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), 1078u + image);
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 1078u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), std::uint32_t(size.width));
    EXPECT_EQ(le32(b, 22), std::uint32_t(size.height));
    // Two 16-bit fields read as one number, the first in the low half.
    EXPECT_EQ(le32(b, 26), 1u | 8u << 16);    // planes, bits per pixel
    EXPECT_EQ(le32(b, 30), 0u);               // no compression
    EXPECT_EQ(le32(b, 34), image);
    EXPECT_EQ(le32(b, 38), 0u);
    EXPECT_EQ(le32(b, 42), 0u);
    EXPECT_EQ(le32(b, 46), 256u);             // colours used
    EXPECT_EQ(le32(b, 50), 0u);
    for (std::uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(le32(b, 54 + 4 * i), i | i << 8 | i << 16) << i;
    // Rows are stored bottom first: with 3 x 2 pixels and stride 4, row 0 starts at 1078 + 4 =
    // 1082. Columns from the width up to the stride are padding and must be zero.
    for (int y = 0; y < size.height; ++y)
        for (std::uint32_t x = 0; x < size.stride; ++x) {
            const std::uint8_t stored = std::uint8_t(b[1078 + (size.height - 1 - y) * size.stride + x]);
            const std::uint8_t want = x < std::uint32_t(size.width) ? before[std::size_t(y) * size.width + x] : 0;
            EXPECT_EQ(stored, want) << x << "," << y;
        }
    const QImage read(QString::fromStdString((folder / "Finger.bmp").string()));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(size.width, size.height));
    // The top right pixel, decoded by Qt, confirms row order and stride together; for 3 x 2 it is
    // 2 * 7 + 3 = 17.
    EXPECT_EQ(qGray(read.pixel(size.width - 1, 0)), before[std::size_t(size.width) - 1]);
}

// These sizes need 0, 1, 3 and 3 padding bytes per row.
INSTANTIATE_TEST_SUITE_P(Sizes, WorkImageFile,
                         ::testing::Values(Size{640, 340, 640}, Size{3, 2, 4}, Size{5, 1, 8}, Size{1, 1, 4}));

TEST(WorkImageFileFailure, UnwritableFileReturnsZeroAndLeavesNothingBehind)
{
    test::TempFolder folder;
    std::vector<std::uint8_t> pixels(16, 9);
    ::testing::internal::CaptureStdout();
    // The parent folder does not exist, so the temporary file cannot even be created.
    EXPECT_EQ(writeWorkImage(folder / "missing" / "Finger.bmp", pixels.data(), 4, 4), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "open new.bmp failed\n");

    // A folder in the file's place cannot be replaced: it stays, and no temporary file is left.
    std::filesystem::create_directory(folder / "Finger.bmp");
    // Here the temporary file is written and the rename fails, which takes the clean-up path.
    EXPECT_EQ(writeWorkImage(folder / "Finger.bmp", pixels.data(), 4, 4), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Finger.bmp"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()), 1);
}

} // namespace
} // namespace vz::capture
