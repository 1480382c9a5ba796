// The image conversions: raw rows and bitmap images both ways, bitmap files, and WSQ
// through the exports with the reference files.
#include "scancore/driver/tests/sim_support.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/testing/sample_prints.h"
#include "platform/testing/temp_env.h"

using namespace scantest;

namespace {

using Bytes = std::vector<unsigned char>;
const std::filesystem::path kWsqData = vz::test::sharedDataFolder() / "wsq";

// A file that cannot be opened gives an empty vector, not an error, so a test that indexes the
// result has to know its size first.
Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The top byte is made unsigned before its shift; as an int, a byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t get32(const Bytes& b, int at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24; }
// Four bytes are replaced, low byte first. At a 16-bit field this also overwrites the field behind
// it, so the caller supplies both, as 2 | 8 << 16 does for planes and bits per pixel.
void put32(Bytes& b, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The factors for x and y differ, so swapped, shifted or flipped rows show up in a comparison:
// pixel (1, 0) is 7 and pixel (0, 1) is 13. Values stay within 0 to 250.
Bytes pattern(int width, int height) {
    Bytes raw(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raw[y * width + x] = static_cast<unsigned char>((x * 7 + y * 13) % 251);
    return raw;
}

// Rows are padded to a multiple of four bytes, so a width of 250 takes 252. The 1078 bytes ahead
// of the pixels are 54 of headers and 256 palette entries of four bytes.
Bytes toBitmap(const Bytes& raw, int width, int height) {
    Bytes bmp(((width + 3) & ~3) * height + 1078);
    EXPECT_EQ(LIVESCAN_RawToBmp(raw.data(), width, height, bmp.data(), static_cast<int>(bmp.size())), 1);
    return bmp;
}

// Decibels against a peak of 255, from the mean squared error. Equal images divide by zero and
// give infinity, which still passes a lower bound. a must not be empty and b must be at least as
// long.
double psnr(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

// The rows of a decoded bottom-up bitmap, top first.
Bytes rowsOf(const Bytes& bmp, int width, int height) {
    // Row y of the result is stored as row height - 1 - y of the file. Only width bytes of each
    // stored row are copied, which drops the padding.
    Bytes raw(static_cast<std::size_t>(width) * height);
    const int row = (width + 3) & ~3;
    for (int y = 0; y < height; ++y)
        std::copy_n(bmp.begin() + 1078 + (height - 1 - y) * row, width, raw.begin() + y * width);
    return raw;
}

class Conversions : public SimTest {
protected:
    // The driver is initialised for each test because the WSQ exports answer
    // LIVESCAN_ERROR_NOT_INITIALIZED without it, whatever their arguments.
    void SetUp() override {
        SimTest::SetUp();
        ASSERT_EQ(LIVESCAN_Init(), 1);
    }
    void requireData() {
        if (!std::filesystem::exists(kWsqData / "finger.raw"))
            GTEST_SKIP() << "reference WSQ data absent";
    }
};

} // namespace

TEST_F(Conversions, RawAndBitmapBothWays) {
    // The widths are multiples of four on purpose: other widths get padded rows, which BmpToRaw
    // refuses, and the round trip could not be completed.
    for (int width : {4, 256, 400, 70000}) {  // no limit on the width beyond the buffer
        const int height = 37;
        const Bytes raw = pattern(width, height);
        const Bytes bmp = toBitmap(raw, width, height);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[8], 'k');
        EXPECT_EQ(bmp[9], 'q');
        EXPECT_EQ(get32(bmp, 2), bmp.size());
        EXPECT_EQ(get32(bmp, 10), 1078u);
        EXPECT_EQ(get32(bmp, 38), 19680u);
        // Entry 200 starts at byte 54 + 800 and reads 0x00C8C8C8: the same grey in all three
        // colours and a zero fourth byte.
        EXPECT_EQ(get32(bmp, 54 + 4 * 200), 200u * 0x010101) << "palette entry (i, i, i, 0)";
        EXPECT_TRUE(std::equal(raw.end() - width, raw.end(), bmp.begin() + 1078)) << "bottom row first";
        Bytes back(raw.size());
        int w = 0, h = 0;
        ASSERT_EQ(LIVESCAN_BmpToRaw(bmp.data(), static_cast<int>(bmp.size()), back.data(),
                                    static_cast<int>(back.size()), &w, &h), 1);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(back, raw);
    }
}

TEST_F(Conversions, BitmapHeadersAreTheScannersLayout) {
    // A width that needs padding shows that the size fields count it: the image size is 252 * 10 =
    // 2520, not 2500, and the file size 2520 + 1078 = 3598, or 0x0E0E.
    const int width = 250, height = 10;  // rows of 252 bytes
    const Bytes bmp = toBitmap(pattern(width, height), width, height);
    const Bytes expected = {
        'B', 'M', 0x0E, 0x0E, 0, 0,     // file size 3598
        0, 0, 'k', 'q',                 // reserved words
        0x36, 0x04, 0, 0,               // pixels at 1078
        40, 0, 0, 0,                    // info header size
        250, 0, 0, 0, 10, 0, 0, 0,      // width, height (bottom-up)
        1, 0, 8, 0,                     // planes, bits per pixel
        0, 0, 0, 0,                     // no compression
        0xD8, 0x09, 0, 0,               // image size 2520
        0xE0, 0x4C, 0, 0, 0xE0, 0x4C, 0, 0, // 19680 pixels per metre both ways
        0, 0, 0, 0, 0, 0, 0, 0,         // colours used, important
    };
    ASSERT_EQ(bmp.size(), 3598u);
    EXPECT_EQ(Bytes(bmp.begin(), bmp.begin() + 54), expected);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(get32(bmp, 54 + 4 * i), std::uint32_t(i) * 0x010101) << "palette entry " << i;
}

// Fields that the conversions never relied on: a bitmap whose writer filled them in
// otherwise is still read.
TEST_F(Conversions, BmpToRawIgnoresFieldsItDoesNotNeed) {
    const Bytes raw = pattern(64, 48);
    const Bytes good = toBitmap(raw, 64, 48);
    struct Case { const char* what; int at; std::uint32_t value; } cases[] = {
        {"file size 0", 2, 0},        {"short info header", 14, 12}, {"two planes", 26, 2 | 8 << 16},
        {"run-length coded", 30, 1},  {"no image size", 34, 0},      {"17 colours used", 46, 17},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        put32(b, c.at, c.value);
        Bytes back(raw.size());
        // Each round spoils a fresh copy, so the cases do not add up. The last two arguments may
        // be null when the caller does not want the size.
        EXPECT_EQ(LIVESCAN_BmpToRaw(b.data(), int(b.size()), back.data(), int(back.size()), nullptr, nullptr), 1)
            << c.what;
        EXPECT_EQ(back, raw) << c.what;
    }
}

// Only the header's file size bounds the pixels, wherever its offset puts them.
TEST_F(Conversions, BitmapToWsqReadsThePixelsWhereTheOffsetPutsThem) {
    const int side = 256;
    const Bytes bmp = toBitmap(pattern(side, side), side, side);
    Bytes bare(bmp.begin(), bmp.begin() + 54);  // no palette: pixels right after the headers
    bare.insert(bare.end(), bmp.begin() + 1078, bmp.end());
    // BitmapToWSQ is given no length for its input, so the header has to carry the new size, 54 +
    // 65536 = 65590, as well as the new pixel offset.
    put32(bare, 2, static_cast<std::uint32_t>(bare.size()));
    put32(bare, 10, 54);
    Bytes fromFull(side * side), fromBare(side * side);
    // The lengths go in as the room in the output buffer and come back as the number of bytes
    // written.
    int fullLength = int(fromFull.size()), bareLength = int(fromBare.size());
    ASSERT_EQ(LIVESCAN_BitmapToWSQ(bmp.data(), 10, fromFull.data(), &fullLength), 1);
    ASSERT_EQ(LIVESCAN_BitmapToWSQ(bare.data(), 10, fromBare.data(), &bareLength), 1);
    // Cutting both buffers to the bytes written makes the comparison cover the lengths too.
    fromFull.resize(fullLength);
    fromBare.resize(bareLength);
    EXPECT_EQ(fromBare, fromFull);

    put32(bare, 10, 53);
    EXPECT_EQ(LIVESCAN_BitmapToWSQ(bare.data(), 10, fromBare.data(), &bareLength), -1) << "inside the headers";
    // 55 + 65536 = 65591 is one byte past the stated size of 65590. The 53 above fails at the
    // other end, as it points at the last byte of the headers.
    put32(bare, 10, 55);
    EXPECT_EQ(LIVESCAN_BitmapToWSQ(bare.data(), 10, fromBare.data(), &bareLength), -1) << "past the file size";
}

TEST_F(Conversions, PaddedRowsNeedTheirRoomAndAreRefusedBackToRaw) {
    const int width = 250, height = 10;  // rows of 252 bytes
    const Bytes raw = pattern(width, height);
    // Without padding the bitmap would take 2500 + 1078 = 3578 bytes, which is the room the call
    // is told of; with padding it takes 3598. The buffer itself has 16 bytes more than stated.
    Bytes tight(width * height + 1078 + 16, 0xEE);
    EXPECT_EQ(LIVESCAN_RawToBmp(raw.data(), width, height, tight.data(), width * height + 1078), LIVESCAN_ERROR_PARAMETER)
        << "the padding would not fit";
    // The extra last byte lies outside the room the call is told of, so its 0xEE shows whether the
    // call kept to the limit.
    Bytes bmp(252 * height + 1078 + 1, 0xEE);
    ASSERT_EQ(LIVESCAN_RawToBmp(raw.data(), width, height, bmp.data(), 252 * height + 1078), 1);
    EXPECT_EQ(bmp[1078 + 250], 0);
    EXPECT_EQ(bmp[1078 + 251], 0);
    EXPECT_EQ(bmp.back(), 0xEE);
    Bytes back(raw.size());
    // The bitmap is whole and the raw buffer holds all 2500 pixels, so it is the padded width that
    // is refused.
    EXPECT_EQ(LIVESCAN_BmpToRaw(bmp.data(), 252 * height + 1078, back.data(), static_cast<int>(back.size()), nullptr,
                                nullptr),
              LIVESCAN_ERROR_PARAMETER);
}

TEST_F(Conversions, RawToBmpAndBmpToRawRefuse) {
    const Bytes raw = pattern(64, 64);
    Bytes out(64 * 64 + 1078);
    EXPECT_EQ(LIVESCAN_RawToBmp(raw.data(), 3, 64, out.data(), int(out.size())), -1);
    EXPECT_EQ(LIVESCAN_RawToBmp(raw.data(), 64, 3, out.data(), int(out.size())), -1);
    EXPECT_EQ(LIVESCAN_RawToBmp(nullptr, 64, 64, out.data(), int(out.size())), -1);
    EXPECT_EQ(LIVESCAN_RawToBmp(raw.data(), 64, 64, nullptr, int(out.size())), -1);
    // 0x10000 * 0x10000 is 2 to the power 32, which becomes 0 when cut to 32 bits and would then
    // seem to fit the buffer.
    EXPECT_EQ(LIVESCAN_RawToBmp(raw.data(), 0x10000, 0x10000, out.data(), 0x7FFFFFFF), -1) << "no overflow";

    const Bytes good = toBitmap(raw, 64, 64);
    // Works on a copy of the sound bitmap. Giving 1 or 2 bytes leaves the neighbouring fields as
    // they were, so a case fails for its own field.
    auto with = [&](int at, std::uint32_t value, int bytes = 4) {
        Bytes b = good;
        for (int i = 0; i < bytes; ++i)
            b[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return b;
    };
    // BmpToRaw takes pixels only at 1078, whereas BitmapToWSQ follows the offset in the header. 65
    // rows of 64 need 4160 + 1078 = 5238 bytes, more than the 5174 given. A negative height, which
    // marks a top-down bitmap, is refused as well.
    struct Case { const char* what; Bytes bitmap; int size; int result; } cases[] = {
        {"shorter than headers", good, 1079, -1},
        {"not BM", with(0, 'X', 1), int(good.size()), -1},
        {"pixels elsewhere", with(10, 1080), int(good.size()), -1},
        {"24 bits", with(28, 24, 2), int(good.size()), -1},
        {"no height", with(22, 0), int(good.size()), -1},
        {"top-down", with(22, static_cast<std::uint32_t>(-64)), int(good.size()), -1},
        {"pixels beyond the buffer", good, int(good.size()) - 1, -1},
        {"taller than the buffer", with(22, 65), int(good.size()), -1},
    };
    Bytes back(64 * 64);
    for (const Case& c : cases)
        EXPECT_EQ(LIVESCAN_BmpToRaw(c.bitmap.data(), c.size, back.data(), int(back.size()), nullptr, nullptr), c.result)
            << c.what;
    EXPECT_EQ(LIVESCAN_BmpToRaw(nullptr, 5000, back.data(), int(back.size()), nullptr, nullptr), -1);
    int w = 0, h = 0;
    EXPECT_EQ(LIVESCAN_BmpToRaw(good.data(), int(good.size()), back.data(), 64 * 64 - 1, &w, &h), LIVESCAN_ERROR_MEMORY);
    EXPECT_EQ(w, 64) << "the size is told even when the raw buffer is too small";
    EXPECT_EQ(h, 64);
}

TEST_F(Conversions, SaveToFileWritesBitmapsAsTheyAreAndRawRowsAsBitmaps) {
    // One folder per process: other runs of this test may share the temporary folder.
    const auto folder = std::filesystem::temp_directory_path() / ("scancore-save-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string asIs = (folder / "as_is.bmp").string(), fromRaw = (folder / "raw.bmp").string();

    const Bytes raw = pattern(250, 20);
    const Bytes bmp = toBitmap(raw, 250, 20);
    ASSERT_EQ(LIVESCAN_SaveToFile(bmp.data(), 250, 20, asIs.c_str(), 0), 1);
    EXPECT_EQ(readFile(asIs), bmp) << "padded rows and all";
    // Sizes and flags are the same as in the save before, so it is the data itself that tells raw
    // rows from a finished bitmap.
    ASSERT_EQ(LIVESCAN_SaveToFile(raw.data(), 250, 20, fromRaw.c_str(), 0), 1);
    EXPECT_EQ(readFile(fromRaw), bmp);

    // Smaller than a bitmap's headers: only the raw bytes are read.
    std::unique_ptr<unsigned char[]> tiny(new unsigned char[6]{1, 2, 3, 4, 5, 6});
    // The array is exactly six bytes on the heap, so a search for bitmap headers past its end
    // would be an out-of-bounds read that a memory checker can report.
    ASSERT_EQ(LIVESCAN_SaveToFile(tiny.get(), 3, 2, fromRaw.c_str(), 0), 1);
    const Bytes tinyFile = readFile(fromRaw);
    // The rows 1 2 3 and 4 5 6 are padded to four bytes each, which makes 8 + 1078 = 1086 bytes in
    // the file.
    ASSERT_EQ(tinyFile.size(), 4u * 2 + 1078);
    EXPECT_EQ(tinyFile[1078], 4) << "bottom row first";

    // The last case has sound arguments and fails only when the file is written, hence its own
    // error code. The others are refused for their arguments, among them a height of 10001 and a
    // flags value of -1.
    struct Case { const unsigned char* data; int w, h; const char* name; int flags; int result; } cases[] = {
        {nullptr, 10, 10, asIs.c_str(), 0, -1},      {raw.data(), -1, 10, asIs.c_str(), 0, -1},
        {raw.data(), 10, 10001, asIs.c_str(), 0, -1}, {raw.data(), 0, 10, asIs.c_str(), 0, -1},
        {raw.data(), 10, 10, nullptr, 0, -1},        {raw.data(), 10, 10, asIs.c_str(), -1, -1},
        {raw.data(), 10, 10, "/nonexistent-folder/x.bmp", 0, LIVESCAN_ERROR_FILE_NOT_WRITTEN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LIVESCAN_SaveToFile(c.data, c.w, c.h, c.name, c.flags), c.result) << c.w << "x" << c.h;
    std::filesystem::remove_all(folder);
}

// Writes that fail past 40 KB, as on a disk that fills during the save: the call
// says so and the image saved before stays whole, with nothing beside it.
TEST_F(Conversions, SaveToFileThatFailsLeavesTheOldFileWhole) {
    const auto folder = std::filesystem::temp_directory_path() / ("scancore-save-fail-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "finger.bmp").string();
    const Bytes small = pattern(64, 64);
    ASSERT_EQ(LIVESCAN_SaveToFile(small.data(), 64, 64, file.c_str(), 0), 1);
    const Bytes old = readFile(file);
    // The first image makes a file of 5174 bytes, well under the limit of 40960. This one needs
    // 90000 + 1078 = 91078, so its save cannot be completed.
    const Bytes big = pattern(300, 300);
    EXPECT_TRUE(vz::test::runWithFileSizeLimit(40 * 1024, [&] {
        return LIVESCAN_SaveToFile(big.data(), 300, 300, file.c_str(), 0) == LIVESCAN_ERROR_FILE_NOT_WRITTEN;
    }));
    EXPECT_EQ(readFile(file), old);
    // The one entry is finger.bmp. A partial or temporary file left behind by the failed save
    // would be counted here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(folder);
}

TEST_F(Conversions, NistWsqDecodesThroughTheExport) {
    requireData();
    const Bytes wsq = readFile(kWsqData / "finger.wsq"), nist = readFile(kWsqData / "finger_nist.raw");
    Bytes bmp(500 * 500 + 1078);
    int length = int(bmp.size());
    ASSERT_EQ(LIVESCAN_WSQToBitmap(wsq.data(), int(wsq.size()), bmp.data(), &length), 1);
    EXPECT_EQ(length, 500 * 500 + 1078);
    EXPECT_EQ(get32(bmp, 18), 500u);
    const Bytes rows = rowsOf(bmp, 500, 500);
    // Decoders may round a pixel differently, so one grey level is allowed. The worst pixel
    // decides, since an average would hide a small damaged spot.
    int worst = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        worst = std::max(worst, std::abs(int(rows[i]) - int(nist[i])));
    EXPECT_LE(worst, 1);
}

TEST_F(Conversions, FingerRoundTripsThroughWsq) {
    requireData();
    const Bytes raw = readFile(kWsqData / "finger.raw");
    ASSERT_EQ(raw.size(), 500u * 500);
    const Bytes bmp = toBitmap(raw, 500, 500);
    Bytes wsq(500 * 500);
    int length = int(wsq.size());
    ASSERT_EQ(LIVESCAN_BitmapToWSQ(bmp.data(), 10, wsq.data(), &length), 1);  // 0.75 bits per pixel
    // At 0.75 bits per pixel, 250000 pixels aim at about 23438 bytes. The expected 22036 may vary
    // by 5 percent, so lengths from about 20935 to 23137 pass.
    EXPECT_NEAR(length, 22036, 22036 * 0.05);
    Bytes back(500 * 500 + 1078);
    int backLength = int(back.size());
    ASSERT_EQ(LIVESCAN_WSQToBitmap(wsq.data(), length, back.data(), &backLength), 1);
    // 28.6 dB stands for a mean squared error of about 90, or roughly 9.5 grey levels root mean
    // square.
    EXPECT_GE(psnr(rowsOf(back, 500, 500), raw), 28.6);
}

TEST_F(Conversions, BitmapToWsqRefuses) {
    requireData();
    const Bytes bmp = toBitmap(readFile(kWsqData / "finger.raw"), 500, 500);
    Bytes wsq(100000);
    auto with = [&](int at, std::uint32_t value, int bytes) {
        Bytes b = bmp;
        for (int i = 0; i < bytes; ++i)
            b[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return b;
    };
    const Bytes flat = toBitmap(Bytes(500 * 500, 128), 500, 500);
    // Two kinds of small buffer are told apart: 1023 bytes is refused as an argument, while 24999
    // is a legal capacity below 250000 / 10 and gives the memory error. The short file size leaves
    // out exactly one row of 500 pixels.
    struct Case { const char* what; Bytes bitmap; int ratio, capacity, result; } cases[] = {
        {"ratio 0", bmp, 0, 100000, -1},
        {"ratio 41", bmp, 41, 100000, -1},
        {"capacity 1023", bmp, 10, 1023, -1},
        {"not BM", with(1, 'N', 1), 10, 100000, -1},
        {"24 bits", with(28, 24, 2), 10, 100000, -1},
        {"width 3", with(18, 3, 4), 10, 100000, -1},
        {"height 2305", with(22, 2305, 4), 10, 100000, -1},
        {"file size short of the pixels", with(2, 1078 + 500 * 499, 4), 10, 100000, -1},
        {"flat grey", flat, 10, 100000, -1},
        {"below width x height / ratio", bmp, 10, 500 * 500 / 10 - 1, LIVESCAN_ERROR_MEMORY},
    };
    for (const Case& c : cases) {
        // Set anew for each case, because the call uses length for its answer as well as for the
        // capacity.
        int length = c.capacity;
        EXPECT_EQ(LIVESCAN_BitmapToWSQ(c.bitmap.data(), c.ratio, wsq.data(), &length), c.result) << c.what;
    }
    int length = 100000;
    EXPECT_EQ(LIVESCAN_BitmapToWSQ(bmp.data(), 10, wsq.data(), nullptr), -1);
    EXPECT_EQ(LIVESCAN_BitmapToWSQ(bmp.data(), 10, nullptr, &length), -1);
    LIVESCAN_Close();
    EXPECT_EQ(LIVESCAN_BitmapToWSQ(bmp.data(), 10, wsq.data(), &length), LIVESCAN_ERROR_NOT_INITIALIZED);
}

TEST_F(Conversions, OutputTooSmallForTheFirstTryIsEncodedAgainSmaller) {
    // Noise costs more than the bit rate asks at ratio 1, so the first try overflows.
    const int side = 256;
    Bytes noise(side * side);
    // The fixed seed gives the same noise on each run, so the length checks below do not depend on
    // chance.
    std::mt19937 random(7);
    for (auto& p : noise)
        p = static_cast<unsigned char>(random());
    const Bytes bmp = toBitmap(noise, side, side);
    Bytes wsq(side * side + 4096);
    // At ratio 1 the least capacity accepted is width x height / 1 = 65536, and that is what the
    // call is told. The buffer behind it is 4096 bytes larger.
    int length = side * side;
    ASSERT_EQ(LIVESCAN_BitmapToWSQ(bmp.data(), 1, wsq.data(), &length), 1);
    EXPECT_LE(length, side * side);
    // The lower bound catches a second try that shrinks the image much further than the buffer
    // requires.
    EXPECT_GT(length, side * side / 2);
    Bytes back(side * side + 1078);
    int backLength = int(back.size());
    EXPECT_EQ(LIVESCAN_WSQToBitmap(wsq.data(), length, back.data(), &backLength), 1);
}

TEST_F(Conversions, WsqToBitmapRefusesAndTellsTheSizeItNeeds) {
    requireData();
    const Bytes wsq = readFile(kWsqData / "finger.wsq");
    Bytes bmp(500 * 500 + 1078);

    // 5174 is the size of a 64 x 64 bitmap and the least capacity accepted; 5173 is refused below
    // as an argument. Here the answer is the memory error, and length comes back as the 251078
    // bytes that a second call has to provide.
    int length = 5174;
    EXPECT_EQ(LIVESCAN_WSQToBitmap(wsq.data(), int(wsq.size()), bmp.data(), &length), LIVESCAN_ERROR_MEMORY);
    EXPECT_EQ(length, 500 * 500 + 1078);

    // Both inputs are well above the 1023 bytes refused below for size alone, so it is their
    // content that gets them refused.
    Bytes garbage(4000, 0x5A);
    Bytes truncated(wsq.begin(), wsq.begin() + 6000);
    for (const Bytes* bad : {&garbage, &truncated}) {
        length = int(bmp.size());
        const int rc = LIVESCAN_WSQToBitmap(bad->data(), int(bad->size()), bmp.data(), &length);
        EXPECT_LT(rc, 0) << "a failed decode is never mistaken for success";
        EXPECT_EQ(rc, LIVESCAN_ERROR_PARAMETER) << "not a WSQ image";
        // Zero tells the caller that there is no bitmap and no size worth retrying with, unlike
        // the memory error above.
        EXPECT_EQ(length, 0);
    }

    struct Case { const unsigned char* data; int size; int capacity; bool lengthGiven; unsigned char* out; } refused[] = {
        {nullptr, 5000, int(bmp.size()), true, bmp.data()},     {wsq.data(), 1023, int(bmp.size()), true, bmp.data()},
        {wsq.data(), int(wsq.size()), 5173, true, bmp.data()},  {wsq.data(), int(wsq.size()), int(bmp.size()), false, bmp.data()},
        {wsq.data(), int(wsq.size()), int(bmp.size()), true, nullptr},
    };
    for (const Case& c : refused) {
        length = c.capacity;
        // The expected -1 has one cause per case. lengthGiven chooses between the real pointer and
        // null here, because length is refilled with the capacity in each round.
        EXPECT_EQ(LIVESCAN_WSQToBitmap(c.data, c.size, c.out, c.lengthGiven ? &length : nullptr), -1);
    }
    LIVESCAN_Close();
    // length holds the last case's capacity or answer, so it is set back to the full size; with
    // sound arguments, only the closed driver can cause the error.
    length = int(bmp.size());
    EXPECT_EQ(LIVESCAN_WSQToBitmap(wsq.data(), int(wsq.size()), bmp.data(), &length), LIVESCAN_ERROR_NOT_INITIALIZED);
}
