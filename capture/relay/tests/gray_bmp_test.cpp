// The grey BMP files of the capture paths: every header field, the palette, the row
// order and fill, what three independent readers make of them, and the tone curve.
#include "capture/relay/gray_bmp.h"
#include "platform/testing/temp_env.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace vz::capture {
namespace {

using Pixels = std::vector<std::uint8_t>;

// Reads a little-endian number by starting at its highest byte: the bytes 28 00 00 00 (hex) give
// 40. at() throws when the file is too short, so a truncated file fails the test instead of
// reading past the end.
std::uint32_t field(const std::string& file, std::size_t offset, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(file.at(offset + static_cast<std::size_t>(i)));
    return v;
}

// A picture whose every pixel names its place, so a row or column swap shows.
Pixels numbered(int width, int height)
{
    Pixels p(static_cast<std::size_t>(width) * height);
    // 37 is odd, so 256 pixels in a row all get different values before the pattern repeats; the
    // first three are 11, 48 and 85.
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return p;
}

std::string run(const std::string& command)
{
    // Collects standard output as raw bytes, zeros included, since the readers below send pixels
    // through it. The exit status is not looked at: a command that fails shows up as missing or
    // wrong output.
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Pillow belongs to the system's Python, which a user's own Python may not see.
std::string python()
{
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The enhancement switch is one global for the whole process, so it is cleared before each test
// and put back to its starting value of 1 afterwards, whatever the test set.
class SwitchOff : public ::testing::Test {
protected:
    void SetUp() override { enhancementSwitch = 0; }
    void TearDown() override { enhancementSwitch = 1; }
    test::TempFolder dir;
};

// fileSize is written out by hand rather than computed, so that it checks the row padding
// independently.
struct Size {
    int width, height;
    std::size_t fileSize;
};

class GrayBmpLayout : public SwitchOff, public ::testing::WithParamInterface<Size> {};

TEST_P(GrayBmpLayout, HeadersPaletteRowsAndFill)
{
    const auto [width, height, fileSize] = GetParam();
    Pixels pixels = numbered(width, height);
    const Pixels original = pixels;
    const fs::path path = dir / "grey.bmp";
    ASSERT_EQ(WriteGrayBmp(path, pixels.data(), width, height), 1);
    // With the switch off the caller's buffer must come back untouched.
    EXPECT_EQ(pixels, original);

    const std::string f = test::readBytes(path);
    ASSERT_EQ(f.size(), fileSize);
    // Rows are padded to a multiple of 4: a width of 3 gives 4, so the 3 x 2 file has 1078 + 2 * 4
    // = 1086 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    EXPECT_EQ(f.substr(0, 2), "BM");
    // Offset and value of the 4-byte header fields. The pixels start at 1078, after 14 bytes of
    // file header, 40 of info header and 256 palette entries of 4 bytes. The positive height at 22
    // marks the rows as bottom-up, and the 0 at 46 stands for the full palette of 256 colours.
    const std::pair<std::size_t, std::uint32_t> words[] = {
        {2, static_cast<std::uint32_t>(fileSize)}, {10, 1078}, {14, 40},
        {18, static_cast<std::uint32_t>(width)}, {22, static_cast<std::uint32_t>(height)},
        {30, 0}, {34, 0}, {38, 0}, {42, 0}, {46, 0}, {50, 0}};
    for (const auto& [offset, value] : words)
        EXPECT_EQ(field(f, offset, 4), value) << "offset " << offset;
    EXPECT_EQ(field(f, 6, 2), 0u);
    EXPECT_EQ(field(f, 8, 2), 0u);
    EXPECT_EQ(field(f, 26, 2), 1u);
    EXPECT_EQ(field(f, 28, 2), 8u);
    // Read as one little-endian word, blue is the lowest byte and the fourth byte the highest:
    // entry 1 must be 0xFF010101.
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(field(f, 54 + 4 * i, 4), 0xFF000000u | i << 16 | i << 8 | i) << "palette " << i;
    for (int row = 0; row < height; ++row) {
        const std::size_t start = 1078 + static_cast<std::size_t>(row) * stride;
        // File row 0 is the bottom row of the picture. In the 3 x 2 case it holds source pixels 3
        // to 5 at offsets 1078 to 1080, with one fill byte at 1081.
        const std::size_t source = static_cast<std::size_t>(height - 1 - row) * width;
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(static_cast<std::uint8_t>(f[start + x]), original[source + x]) << row << "," << x;
        for (std::size_t x = width; x < stride; ++x)
            ASSERT_EQ(f[start + x], 0) << "fill of row " << row;
    }
}

TEST_P(GrayBmpLayout, PillowImageMagickAndQtReadTheSamePixels)
{
    const auto [width, height, fileSize] = GetParam();
    Pixels pixels = numbered(width, height);
    const fs::path path = dir / "grey.bmp";
    ASSERT_EQ(WriteGrayBmp(path, pixels.data(), width, height), 1);
    const std::string expected(pixels.begin(), pixels.end());

    // The script prints one text line and then the raw pixels. It flushes in between because the
    // pixels go to the underlying byte stream, and would otherwise overtake the buffered text.
    const std::string pillow = run(python() + " -c \"import sys; from PIL import Image; "
                                   "im = Image.open(sys.argv[1]); "
                                   "sys.stdout.write(im.mode + ' %dx%d\\n' % im.size); "
                                   "sys.stdout.flush(); sys.stdout.buffer.write(im.convert('L').tobytes())\" " +
                                   path.string() + " 2>/dev/null");
    // Only the first newline is a separator; later bytes of value 10 are pixels.
    const auto newline = pillow.find('\n');
    ASSERT_NE(newline, std::string::npos) << "Pillow did not read the file";
    // Mode L means that Pillow recognised the palette as a plain grey ramp; a palette of another
    // kind would give P.
    EXPECT_EQ(pillow.substr(0, newline), "L " + std::to_string(width) + "x" + std::to_string(height));
    EXPECT_EQ(pillow.substr(newline + 1), expected) << "Pillow";

    EXPECT_EQ(run("identify -format '%w %h' " + path.string() + " 2>/dev/null"),
              std::to_string(width) + " " + std::to_string(height));
    // The gray: output has no header, so it can be compared with the pixels directly.
    EXPECT_EQ(run("convert " + path.string() + " -depth 8 gray:- 2>/dev/null"), expected) << "ImageMagick";

    const QImage image(QString::fromStdString(path.string()));
    ASSERT_FALSE(image.isNull()) << "Qt";
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.height(), height);
    // Mismatches are counted so that a broken file gives one failure instead of one per pixel.
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            wrong += qGray(image.pixel(x, y)) != pixels[static_cast<std::size_t>(y) * width + x];
    EXPECT_EQ(wrong, 0) << "Qt";
}

// The sizes cover a large picture without fill, one fill byte per row, a single row that needs
// none, and the largest fill, three bytes for a single pixel.
INSTANTIATE_TEST_SUITE_P(Sizes, GrayBmpLayout,
                         ::testing::Values(Size{640, 640, 410678}, Size{3, 2, 1086}, Size{4, 1, 1082},
                                           Size{1, 1, 1082}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The curve written out range by range, as the operator sees it.
int curveByRange(int v)
{
    // Both ends pass through unchanged, 50 and 250 included.
    if (v <= 50 || v >= 250)
        return v;
    if (v < 70) {
        const int a = v - v / 8;  // 51..69 -> 45..61
        return a;
    }
    if (v < 120) {
        const int a = v - v / 6;  // 59..100
        // The extra 5 depends on the darkened value, not on the input: 96 gives 80 and stays
        // there, while 97 gives 81 and drops to 76.
        return a > 80 ? a - 5 : a;
    }
    if (v < 150)
        return v - v / 5 - 5;  // 96..120, then darkened by 5
    if (v < 220) {
        const int a = v - v / 5;  // 120..176
        // The jump to white falls inside this range: 211 gives 169 and ends at 164, while 212
        // gives 170 and ends at 255.
        return a >= 170 ? 255 : a - 5;
    }
    return 255;  // 220..249
}

TEST(GrayBmpToneCurve, EveryInputAgainstTheFiveSteps)
{
    // The counter is an int because an 8-bit one would wrap at 255 and never end the loop.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(enhanceGrey(static_cast<std::uint8_t>(v)), curveByRange(v)) << "input " << v;
    // Fixed results worked out by hand, so that a mistake shared by the curve and curveByRange
    // still shows.
    const std::pair<int, int> named[] = {{0, 0},     {50, 50},   {60, 53},   {100, 79},  {150, 115},
                                         {200, 155}, {219, 255}, {220, 255}, {250, 250}, {255, 255}};
    for (const auto& [in, out] : named)
        EXPECT_EQ(enhanceGrey(static_cast<std::uint8_t>(in)), out) << in;
    // Where the curve turns back: lighter inputs that come out darker.
    EXPECT_GT(enhanceGrey(69), enhanceGrey(70));
    // 119 ends at 95 and 120 at 91. At the next border, 149 and 150 both end at 115.
    EXPECT_GT(enhanceGrey(119), enhanceGrey(120));
    EXPECT_EQ(enhanceGrey(149), enhanceGrey(150));
    EXPECT_GT(enhanceGrey(249), enhanceGrey(250));
}

TEST_F(SwitchOff, SwitchOnPutsBufferAndFileThroughTheCurve)
{
    // Every grey value once, as a 16 x 16 picture; 16 is a multiple of 4, so the rows have no
    // fill.
    Pixels all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (int on : {0, 1}) {
        enhancementSwitch = on;
        // A fresh copy for each pass, because the call overwrites the buffer when the switch is
        // on.
        Pixels pixels = all;
        const fs::path path = dir / ("switch" + std::to_string(on) + ".bmp");
        ASSERT_EQ(WriteGrayBmp(path, pixels.data(), 16, 16), 1);
        const std::string f = test::readBytes(path);
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t want = on ? enhanceGrey(static_cast<std::uint8_t>(i)) : static_cast<std::uint8_t>(i);
            EXPECT_EQ(pixels[static_cast<std::size_t>(i)], want) << on << " buffer " << i;
            // Value 35 sits in source row 2, column 3, so in the file it is in row 13, at 1078 +
            // 13 * 16 + 3 = 1289.
            const int row = 15 - i / 16, x = i % 16;
            EXPECT_EQ(static_cast<std::uint8_t>(f[1078 + static_cast<std::size_t>(row) * 16 + x]), want)
                << on << " file " << i;
        }
    }
}

TEST_F(SwitchOff, UnwritableFolderGivesZeroAndLeavesBufferAndOldFile)
{
    // The switch must be on here: with it off the buffer would stay the same whether or not the
    // call failed. A leaked curve would show at once, as the third pixel, 85, would become 71.
    enhancementSwitch = 1;
    Pixels pixels = numbered(8, 8);
    const Pixels original = pixels;
    // The parent folder does not exist, so even the temporary file cannot be opened.
    EXPECT_EQ(WriteGrayBmp(dir / "missing" / "grey.bmp", pixels.data(), 8, 8), 0);
    EXPECT_EQ(pixels, original);

    // The name is taken by a folder: the temporary file is written but cannot replace it.
    fs::create_directories(dir / "taken.bmp" / "inside");
    EXPECT_EQ(WriteGrayBmp(dir / "taken.bmp", pixels.data(), 8, 8), 0);
    EXPECT_EQ(pixels, original);
    // Only taken.bmp may remain, since the first call did not create the folder "missing".
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    test::writeBytes(locked / "grey.bmp", "old");
    // Without write permission on the folder no temporary file can be created in it, so the old
    // file is never touched.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(locked.c_str(), W_OK) != 0) {  // root writes anyway
        EXPECT_EQ(WriteGrayBmp(locked / "grey.bmp", pixels.data(), 8, 8), 0);
        EXPECT_EQ(pixels, original);
        EXPECT_EQ(test::readBytes(locked / "grey.bmp"), "old");
    }
    // Write permission has to come back before the folder's contents can be deleted.
    fs::permissions(locked, fs::perms::owner_all);
}

} // namespace
} // namespace vz::capture
