#include "platform/grey_bitmap.h"

#include "platform/le_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace vz {
namespace {

std::vector<std::uint8_t> ramp(int width, int height)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    std::iota(pixels.begin(), pixels.end(), std::uint8_t{7});
    return pixels;
}

TEST(PlatformLeBytes, ReadsWhatItWrites) {
    std::uint8_t b[6] = {};
    writeLe32(b, 0x80FF0102u);
    writeLe16(b + 4, 0xBEEF);
    EXPECT_EQ(b[0], 0x02);
    EXPECT_EQ(b[3], 0x80);
    EXPECT_EQ(readLe32(b), 0x80FF0102u);
    EXPECT_EQ(readLe32Signed(b), static_cast<std::int32_t>(0x80FF0102u));
    EXPECT_EQ(readLe16(b + 4), 0xBEEF);
    EXPECT_EQ(readLe16Signed(b + 4), -0x4111);
    EXPECT_EQ(readLe16Signed(b), 0x0102) << "a positive word stays positive";
    std::vector<std::uint8_t> out;
    appendLe32(out, 0x80FF0102u);
    appendLe16(out, 0xBEEF);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), b));
}

TEST(PlatformGreyBitmap, WritesEachHeaderVariant) {
    struct Case {
        BmpWriteLayout layout;
        std::size_t size;
        std::uint32_t imageBytes, resolution, colours;
        std::uint8_t fourth;
    };
    const int w = 5, h = 3; // rows of 5 bytes padded to 8
    const Case cases[] = {
        {{}, 1078 + 24, 0, 0, 0, 0},
        {{8, 255}, 1078 + 24, 0, 0, 0, 255},
        {{8, 0, 0, {}, true, true}, 1078 + 24, 24, 0, 256, 0},
        {{8, 0, 19680, {'k', 'q', 0, 0}, true}, 1078 + 24, 24, 19680, 0, 0},
        {{8, 0, 19680, {0, 0, 'k', 'q'}, true}, 1078 + 24, 24, 19680, 0, 0},
        {{24, 0, 19680, {'k', 'q', 0, 0}, true}, 54 + 16 * 3, 48, 19680, 0, 0},
    };
    const auto pixels = ramp(w, h);
    for (const Case& c : cases) {
        const auto file = greyBitmapFile(pixels.data(), w, h, c.layout);
        ASSERT_EQ(file.size(), c.size);
        const auto header = readBmpHeader(file);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->fileBytes, c.size);
        EXPECT_EQ(header->reserved1, readLe16(c.layout.reserved.data()));
        EXPECT_EQ(header->reserved2, readLe16(c.layout.reserved.data() + 2));
        EXPECT_EQ(header->pixelOffset, c.layout.bitsPerPixel == 8 ? 1078u : 54u);
        EXPECT_EQ(header->infoBytes, 40u);
        EXPECT_EQ(header->width, w);
        EXPECT_EQ(header->height, h);
        EXPECT_EQ(header->planes, 1);
        EXPECT_EQ(header->bitsPerPixel, c.layout.bitsPerPixel);
        EXPECT_EQ(header->imageBytes, c.imageBytes);
        EXPECT_EQ(header->xPixelsPerMetre, static_cast<std::int32_t>(c.resolution));
        EXPECT_EQ(header->yPixelsPerMetre, static_cast<std::int32_t>(c.resolution));
        EXPECT_EQ(header->coloursUsed, c.colours);
        if (c.layout.bitsPerPixel == 8) {
            EXPECT_EQ(file[54 + 4 * 200 + 1], 200);
            EXPECT_EQ(file[54 + 4 * 200 + 3], c.fourth);
            const auto view = viewGreyBitmap(file);
            ASSERT_TRUE(view);
            EXPECT_EQ(view->topFirstRows(), pixels);
        } else {
            // Bottom row first, each grey in all three channels, rows padded to 16.
            const std::uint8_t* bottom = pixels.data() + 2 * w;
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(file[54 + 3 * x + k], bottom[x]);
            EXPECT_EQ(file[54 + 15], 0);
            EXPECT_EQ(file[54 + 16], pixels[w]);
        }
    }
}

TEST(PlatformGreyBitmap, RefusesWhatCannotBeWritten) {
    const auto pixels = ramp(4, 4);
    EXPECT_TRUE(greyBitmapFile(nullptr, 4, 4).empty());
    EXPECT_TRUE(greyBitmapFile(pixels.data(), 0, 4).empty());
    EXPECT_TRUE(greyBitmapFile(pixels.data(), 4, -1).empty());
    EXPECT_TRUE(greyBitmapFile(pixels.data(), 4, 4, {16}).empty());
    EXPECT_TRUE(greyBitmapFile(pixels.data(), 65536, 65536, {24}).empty()); // beyond 32-bit sizes
    EXPECT_EQ(greyBitmapFileBytes(65536, 65536, 24), 0u);
    std::vector<std::uint8_t> tooSmall(greyBitmapFileBytes(4, 4) - 1, 0);
    EXPECT_FALSE(writeGreyBitmap(tooSmall, pixels.data(), 4, 4));
    EXPECT_TRUE(std::all_of(tooSmall.begin(), tooSmall.end(), [](std::uint8_t b) { return b == 0; }));
}

std::vector<std::uint8_t> withField(std::vector<std::uint8_t> file, std::size_t at, std::uint32_t value, int bytes = 4)
{
    if (bytes == 2)
        writeLe16(file.data() + at, value);
    else
        writeLe32(file.data() + at, value);
    return file;
}

TEST(PlatformGreyBitmap, ChecksEveryHeaderField) {
    const auto pixels = ramp(6, 4);
    const auto good = greyBitmapFile(pixels.data(), 6, 4);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        GreyBitmapRules rules;
        BmpFault fault;
    };
    GreyBitmapRules loose;
    loose.exactPixelOffset = false;
    loose.strictInfoHeader = false;
    loose.greyPalette = false;
    GreyBitmapRules small;
    small.maxWidth = 5;
    GreyBitmapRules multipleOf4;
    multipleOf4.widthMultipleOf4 = true;
    GreyBitmapRules declared;
    declared.withinDeclaredSize = true;
    GreyBitmapRules topDown;
    topDown.allowTopDown = true;
    const Case cases[] = {
        {"good", good, {}, BmpFault::None},
        {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 53), {}, BmpFault::NotBmp},
        {"signature", withField(good, 0, 'B' | 'A' << 8, 2), {}, BmpFault::NotBmp},
        {"24 bits", withField(good, 28, 24, 2), {}, BmpFault::NotGrey8},
        {"info header", withField(good, 14, 12), {}, BmpFault::BadHeader},
        {"planes", withField(good, 26, 2, 2), {}, BmpFault::BadHeader},
        {"compressed", withField(good, 30, 1), {}, BmpFault::BadHeader},
        {"compressed, loose", withField(good, 30, 1), loose, BmpFault::None},
        {"colours", withField(good, 46, 16), {}, BmpFault::BadPalette},
        {"offset", withField(good, 10, 1074), {}, BmpFault::BadOffset},
        {"offset, loose", withField(good, 10, 1074), loose, BmpFault::None},
        {"offset inside the headers", withField(good, 10, 50), loose, BmpFault::BadOffset},
        {"offset past the end", withField(good, 10, 1100), loose, BmpFault::Truncated},
        {"zero width", withField(good, 18, 0), {}, BmpFault::BadSize},
        {"wide", good, small, BmpFault::BadSize},
        {"width not a multiple of 4", good, multipleOf4, BmpFault::BadSize},
        {"top down", withField(good, 22, static_cast<std::uint32_t>(-4)), {}, BmpFault::BadSize},
        {"top down, allowed", withField(good, 22, static_cast<std::uint32_t>(-4)), topDown, BmpFault::None},
        {"huge height", withField(good, 22, 0x7FFFFFFF), {}, BmpFault::BadSize},
        {"missing row", std::vector<std::uint8_t>(good.begin(), good.end() - 1), {}, BmpFault::Truncated},
        {"declared size", withField(good, 2, 1100), declared, BmpFault::Truncated},
        {"declared size, ignored", withField(good, 2, 1100), {}, BmpFault::None},
    };
    for (const Case& c : cases) {
        BmpFault fault = BmpFault::None;
        const auto view = viewGreyBitmap(c.file, c.rules, &fault);
        EXPECT_EQ(fault, c.fault) << c.what;
        EXPECT_EQ(view.has_value(), c.fault == BmpFault::None) << c.what;
    }
}

TEST(PlatformGreyBitmap, ReadsTopDownRowsInPictureOrder) {
    const auto pixels = ramp(6, 4);
    auto file = greyBitmapFile(pixels.data(), 6, 4);
    // Store the rows top first and say so with a negative height.
    for (int y = 0; y < 4; ++y)
        std::copy_n(pixels.data() + 6 * y, 6, file.data() + 1078 + 8 * y);
    writeLe32(file.data() + 22, static_cast<std::uint32_t>(-4));
    GreyBitmapRules rules;
    rules.allowTopDown = true;
    const auto view = viewGreyBitmap(file, rules);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->topDown);
    EXPECT_EQ(view->height, 4);
    EXPECT_EQ(view->topFirstRows(), pixels);
}

TEST(PlatformGreyBitmap, ReadsRowsStoredWithoutPadding) {
    const auto pixels = ramp(6, 4);
    std::vector<std::uint8_t> file(1078 + pixels.size());
    ASSERT_TRUE(writeGreyBitmapHeaders(file.data(), 6, 4));
    for (int y = 0; y < 4; ++y)
        std::copy_n(pixels.data() + 6 * (3 - y), 6, file.data() + 1078 + 6 * y);
    BmpFault fault = BmpFault::None;
    EXPECT_FALSE(viewGreyBitmap(file, {}, &fault)); // padded rows would need 32 bytes
    EXPECT_EQ(fault, BmpFault::Truncated);
    GreyBitmapRules rules;
    rules.unpaddedRows = true;
    const auto view = viewGreyBitmap(file, rules);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->stride, 6u);
    EXPECT_EQ(view->topFirstRows(), pixels);
    file.pop_back();
    EXPECT_FALSE(viewGreyBitmap(file, rules, &fault));
    EXPECT_EQ(fault, BmpFault::Truncated);
}

} // namespace
} // namespace vz
