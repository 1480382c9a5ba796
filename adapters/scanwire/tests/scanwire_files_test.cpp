// Fp_SaveImage: the bitmap files byte for byte, and as other readers see them.
#include "platform/testing/temp_env.h"
#include "scanwire.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

std::vector<std::uint8_t> pixelsOf(int width, int height) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[y * width + x] = static_cast<std::uint8_t>(17 + 40 * x + 9 * y);
    return p;
}

void put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// The file as written out by hand: headers, grey palette (i, i, i, 0), rows bottom up,
// each padded to four bytes.
std::string expectedFile(const std::vector<std::uint8_t>& pixels, int width, int height) {
    const int stride = (width + 3) / 4 * 4;
    std::string s = "BM";
    put(s, 1078 + stride * height, 4);
    s += "kq";
    put(s, 0, 2);
    put(s, 1078, 4);
    put(s, 40, 4);
    put(s, width, 4);
    put(s, height, 4);
    put(s, 1, 2);
    put(s, 8, 2);
    put(s, 0, 4);
    put(s, stride * height, 4);
    put(s, 19680, 4);
    put(s, 19680, 4);
    put(s, 0, 4);
    put(s, 0, 4);
    for (int i = 0; i < 256; ++i)
        put(s, i * 0x010101u, 4);
    for (int y = height - 1; y >= 0; --y) {
        s.append(reinterpret_cast<const char*>(pixels.data() + y * width), width);
        s.append(stride - width, '\0');
    }
    return s;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Debian's interpreter, which has Pillow, before one that a PATH puts first.
std::string python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// The grey values a reader finds, as "v v v ..." top row first.
std::string asText(const std::vector<std::uint8_t>& pixels) {
    std::string s;
    for (auto v : pixels)
        s += std::to_string(v) + " ";
    return s;
}

TEST(SaveImage, EightBitFilesOfNarrowWidths) {
    vz::test::TempFolder folder;
    for (int width = 1; width <= 5; ++width) {
        SCOPED_TRACE(width);
        const int height = 3;
        const auto pixels = pixelsOf(width, height);
        const auto file = folder / ("w" + std::to_string(width) + ".bmp");
        ASSERT_EQ(Fp_SaveImage(SCANWIRE_IMAGE_FORMAT_BITMAP, width, height, pixels.data(), file.c_str()), 1);
        EXPECT_EQ(Fp_GetLastError(nullptr), 0);
        EXPECT_EQ(vz::test::readBytes(file), expectedFile(pixels, width, height));
        namespace fs = std::filesystem;
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << "a finger image is its owner's only";

        const std::string pillow = run(python() + " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                       "print(im.size[0], im.size[1], ' '.join(str(v) for v in im.convert('L').getdata()))\" " +
                                       file.string());
        EXPECT_EQ(pillow, std::to_string(width) + " " + std::to_string(height) + " " +
                              asText(pixels).substr(0, asText(pixels).size() - 1) + "\n");
        const std::string magick = run("convert " + file.string() + " -depth 8 gray:- | od -An -v -tu1");
        std::string values;
        for (std::size_t i = 0; i < magick.size();) {
            while (i < magick.size() && std::isspace(static_cast<unsigned char>(magick[i])))
                ++i;
            std::size_t j = i;
            while (j < magick.size() && !std::isspace(static_cast<unsigned char>(magick[j])))
                ++j;
            if (j > i)
                values += magick.substr(i, j - i) + " ";
            i = j;
        }
        EXPECT_EQ(values, asText(pixels));
    }
}

TEST(SaveImage, RefusedArgumentsWriteNothing) {
    vz::test::TempFolder folder;
    const auto pixels = pixelsOf(4, 4);
    const auto file = folder / "x.bmp";
    EXPECT_EQ(Fp_SaveImage(2, 4, 4, pixels.data(), file.c_str()), 0);
    EXPECT_EQ(Fp_GetLastError(nullptr), 0);
    EXPECT_EQ(Fp_SaveImage(1, 0, 4, pixels.data(), file.c_str()), 0);
    EXPECT_EQ(Fp_GetLastError(nullptr), SCANWIRE_ERROR_PARAMETER);
    EXPECT_EQ(Fp_SaveImage(1, 4, -1, pixels.data(), file.c_str()), 0);
    EXPECT_EQ(Fp_SaveImage(1, 4, 4, nullptr, file.c_str()), 0);
    EXPECT_EQ(Fp_SaveImage(1, 4, 4, pixels.data(), nullptr), 0);
    EXPECT_EQ(Fp_GetLastError(nullptr), SCANWIRE_ERROR_PARAMETER);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A folder that does not exist: no file, no stray temporary, and no error code.
    const auto missing = folder / "no" / "x.bmp";
    EXPECT_EQ(Fp_SaveImage(1, 4, 4, pixels.data(), missing.c_str()), 0);
    EXPECT_EQ(Fp_GetLastError(nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
