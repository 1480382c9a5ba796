/*
 * Checks frame conversion, image fitting and BMP writing against pictures whose pixels are known.
 * Packed frames are built from a pattern picture and must come back byte for byte, while YUYV and
 * JPEG frames are held against a plain reference or the encoded picture within a small tolerance.
 * Broken frames must be refused rather than half converted. The BMP file is written to a temporary
 * folder and read back byte by byte.
 */
#include "capture/photo/bmp24_file.h"
#include "capture/photo/frame_conversion.h"
#include "capture/photo/tests/test_frames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace vz::capture {
namespace {

using testing::encodeJpeg;
using testing::maxDifference;
using testing::mjpegFrame;
using testing::packedFrame;
using testing::patternImage;

// bytesPerLine is the stride of the raw frame with its padding, so it is at least width * 3. At
// 641 pixels a row has 1923 bytes of picture in a pitch of 2048, which leaves 125 bytes to skip.
struct PackedCase {
    FrameFormat format;
    int width, height, bytesPerLine;
    bool bottomUp;
};

class PackedConversion : public ::testing::TestWithParam<PackedCase> {};

// Rows padded to four bytes (DirectShow) or to a driver's pitch must not shift into
// each other, and a bottom-up sample comes out top row first.
TEST_P(PackedConversion, GivesThePictureUnskewedTopRowFirst)
{
    const PackedCase c = GetParam();
    const CameraImage picture = patternImage(c.width, c.height);
    CameraImage out;
    ASSERT_TRUE(convertFrame(packedFrame(picture, c.format, c.bytesPerLine, c.bottomUp), out));
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    // The converted picture holds no padding: the 5 x 3 case takes 48 raw bytes and must give 45.
    EXPECT_EQ(out.rgb, picture.rgb);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackedConversion, ::testing::Values(
    PackedCase{FrameFormat::Bgr24, 640, 480, 640 * 3, true},
    PackedCase{FrameFormat::Bgr24, 5, 3, 16, true},        // 15 bytes padded to 16
    PackedCase{FrameFormat::Bgr24, 7, 4, 24, true},        // 21 padded to 24
    PackedCase{FrameFormat::Rgb24, 6, 2, 18, false},
    PackedCase{FrameFormat::Rgb24, 641, 3, 2048, false},   // a wide driver pitch
    PackedCase{FrameFormat::Bgr24, 1, 1, 4, false}));

// YUYV packs two pixels into four bytes, so a row needs a whole group for each started pair: width
// 5 takes three pairs, 12 bytes, and width 642 uses 1284 of its 1344.
struct YuyvCase {
    int width, height, bytesPerLine;
};

class YuyvConversion : public ::testing::TestWithParam<YuyvCase> {};

TEST_P(YuyvConversion, MatchesThePlainFormulaPixelByPixel)
{
    const YuyvCase c = GetParam();
    const RawFrame frame = testing::yuyvFrame(c.width, c.height, c.bytesPerLine);
    CameraImage out;
    ASSERT_TRUE(convertFrame(frame, out));
    // The tolerance of 1 lets the two conversions round differently.
    EXPECT_LE(maxDifference(out, testing::referenceYuyvToRgb(frame)), 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, YuyvConversion, ::testing::Values(
    YuyvCase{640, 480, 1280},
    YuyvCase{642, 5, 1344},    // padded rows
    YuyvCase{5, 3, 12},        // odd width: the last pixel takes the pair's colour
    YuyvCase{2, 1, 4}));

TEST(FrameConversion, MjpegDecodesToThePictureWithAndWithoutHuffmanTables)
{
    // Smooth, so that the comparison measures the decoding rather than the compression.
    CameraImage picture = patternImage(320, 240);
    // Index 2 is the first pixel's blue and i - 1 its green, so blue becomes a slow function of
    // green: green 200 gives 255 - 100 = 155.
    for (std::size_t i = 2; i < picture.rgb.size(); i += 3)
        picture.rgb[i] = static_cast<std::uint8_t>(255 - picture.rgb[i - 1] / 2);
    const auto jpeg = encodeJpeg(picture, 95);
    CameraImage withTables, withoutTables;
    ASSERT_TRUE(convertFrame(mjpegFrame(jpeg, 320, 240), withTables));
    EXPECT_EQ(withTables.width, 320);
    EXPECT_EQ(withTables.height, 240);
    EXPECT_LE(maxDifference(withTables, picture), 8);
    // Webcams leave the standard tables out of every frame.
    const auto bare = testing::withoutHuffmanTables(jpeg);
    // Shows that tables were really cut out; otherwise the second decode would only repeat the
    // first.
    ASSERT_LT(bare.size(), jpeg.size());
    ASSERT_TRUE(convertFrame(mjpegFrame(bare, 320, 240), withoutTables));
    // Both streams carry the same coefficients, so equality is exact here and needs no tolerance.
    EXPECT_EQ(withoutTables.rgb, withTables.rgb);
}

TEST(FrameConversion, RefusesShortDamagedOrOversizedFrames)
{
    CameraImage out;
    RawFrame shortYuyv = testing::yuyvFrame(8, 4, 16);
    // Four rows of 16 bytes make 64; this leaves 63, one byte short of the last row.
    shortYuyv.bytes.resize(16 * 3 + 15);
    EXPECT_FALSE(convertFrame(shortYuyv, out));
    // Has to be checked before any conversion succeeds, because the same image is reused further
    // down.
    EXPECT_TRUE(out.empty());

    RawFrame narrowPitch = packedFrame(patternImage(8, 2), FrameFormat::Rgb24, 24, false);
    // A row of 8 pixels needs 24 bytes. Two rows of 20 still fit in the 48 bytes present, so a
    // check of the total size alone would let this frame through.
    narrowPitch.layout.bytesPerLine = 20;
    EXPECT_FALSE(convertFrame(narrowPitch, out));

    const auto jpeg = encodeJpeg(patternImage(64, 48), 90);
    const std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    EXPECT_FALSE(convertFrame(mjpegFrame(truncated, 64, 48), out));
    EXPECT_FALSE(convertFrame(mjpegFrame(std::vector<std::uint8_t>(5000, 0x55), 64, 48), out));
    // Stray bytes before the end marker, as some cameras send them, spoil nothing.
    auto stray = jpeg;
    stray.insert(stray.end() - 2, {0x00, 0x00});
    EXPECT_TRUE(convertFrame(mjpegFrame(stray, 64, 48), out));
    EXPECT_FALSE(convertFrame(mjpegFrame({}, 64, 48), out));

    RawFrame huge;
    // One pixel over the side limit, with a buffer of the full size, so that the limit is the
    // reason for the refusal and not missing bytes.
    huge.layout = {FrameFormat::Rgb24, kMaxFrameSide + 1, 2, (kMaxFrameSide + 1) * 3, false};
    huge.bytes.resize(static_cast<std::size_t>(huge.layout.bytesPerLine) * 2);
    EXPECT_FALSE(convertFrame(huge, out));
}

TEST(FrameConversion, LargerImagesAreReducedToFitWithTheirAspect)
{
    // The larger ratio decides: 1920 / 640 = 3 beats 1080 / 480 = 2.25, and 1080 / 3 = 360.
    EXPECT_EQ(fittedSize(1920, 1080, 640, 480), std::make_pair(640, 360));
    EXPECT_EQ(fittedSize(480, 960, 640, 480), std::make_pair(240, 480));
    EXPECT_EQ(fittedSize(640, 480, 640, 480), std::make_pair(640, 480));
    // An image that already fits keeps its size; it is not enlarged.
    EXPECT_EQ(fittedSize(320, 200, 640, 480), std::make_pair(320, 200));

    const CameraImage big = patternImage(1920, 1080);
    CameraImage small;
    fitImage(big, 640, 480, small);
    ASSERT_EQ(small.width, 640);
    ASSERT_EQ(small.height, 360);
    ASSERT_EQ(small.rgb.size(), 640u * 360 * 3);
    // Nearest pixels: the corners stay the corners.
    EXPECT_EQ(small.rgb[0], big.rgb[0]);
    const std::size_t lastRow = (359u * 640) * 3;
    // Row 359 of the small image comes from row 359 * 3 = 1077 of the big one; the + 1 picks
    // green.
    EXPECT_EQ(small.rgb[lastRow + 1], big.rgb[(1077u * 1920) * 3 + 1]);
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Bmp24File, WritesBottomUpBgrRowsPaddedToFourBytes)
{
    const auto folder = std::filesystem::temp_directory_path() / ("vzphoto-bmp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const CameraImage image{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
    ASSERT_TRUE(writeBmp24(folder / "img.bmp", image));
    const auto bytes = fileBytes(folder / "img.bmp");
    // 54 header bytes, then two rows of 9 bytes that are each padded to 12.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes[18], 3);
    EXPECT_EQ(bytes[22], 2);
    EXPECT_EQ(bytes[28], 24);
    // Every other header field as photo viewers read it: the sizes, one plane, no
    // compression, 72 dpi, no palette.
    const auto field = [&](std::size_t at, std::size_t size) {
        // Reads a little-endian number from its top byte down: the bytes 13 0B (hex) give 0x0B
        // first, then 0x0B13 = 2835.
        std::uint32_t v = 0;
        for (std::size_t i = size; i-- > 0;)
            v = v << 8 | bytes[at + i];
        return v;
    };
    // 78 is the whole file, 54 + 24, and 24 the pixel data with its padding; 2835 pixels per metre
    // is 72 / 0.0254 rounded.
    const struct {
        std::size_t at, size;
        std::uint32_t value;
    } fields[] = {{2, 4, 78},    {6, 4, 0},     {14, 4, 40},   {26, 2, 1}, {30, 4, 0},
                  {34, 4, 24},   {38, 4, 2835}, {42, 4, 2835}, {46, 4, 0}, {50, 4, 0}};
    for (const auto& f : fields)
        EXPECT_EQ(field(f.at, f.size), f.value) << "at byte " << f.at;
    const std::vector<std::uint8_t> rows(bytes.begin() + 54, bytes.end());
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,
                                                3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));

    // A missing parent folder is not created, and an empty image is refused without leaving a file
    // behind.
    EXPECT_FALSE(writeBmp24(folder / "missing" / "img.bmp", image));
    EXPECT_FALSE(writeBmp24(folder / "empty.bmp", CameraImage{}));
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.bmp"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vz::capture
