#include "capture/relay/gray_bmp.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace vz::capture {

std::atomic<int> enhancementSwitch{1};

std::uint8_t enhanceGrey(std::uint8_t pixel)
{
    int v = pixel;
    if (v > 50 && v < 70)
        v -= v / 8;
    if (v >= 70 && v < 120)
        v -= v / 6;
    if (v >= 120 && v < 150)
        v -= v / 5;
    else if (v >= 150 && v < 220)
        v -= v / 5;
    if (v >= 170 && v < 250)
        v = 255;
    else if (v > 80 && v < 170)
        v -= 5;
    return static_cast<std::uint8_t>(v);
}

namespace {

void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

} // namespace

int WriteGrayBmp(const std::filesystem::path& path, std::uint8_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0 || width > 65536 || height > 65536)
        return 0;
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> file(1078 + stride * h, 0);
    std::uint8_t* f = file.data();
    f[0] = 'B';
    f[1] = 'M';
    put32(f + 2, static_cast<std::uint32_t>(file.size()));
    put32(f + 10, 1078);
    put32(f + 14, 40);
    put32(f + 18, static_cast<std::uint32_t>(width));
    put32(f + 22, static_cast<std::uint32_t>(height));
    put16(f + 26, 1);
    put16(f + 28, 8);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* entry = f + 54 + 4 * i;
        entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(i);
        entry[3] = 255;
    }

    const std::filesystem::path temp = path.string() + ".part" + std::to_string(::getpid());
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out)
        return 0;
    const bool enhance = enhancementSwitch.load() != 0;
    for (std::size_t row = 0; row < h; ++row) {
        const std::uint8_t* from = pixels + (h - 1 - row) * w;
        std::uint8_t* to = f + 1078 + row * stride;
        for (std::size_t x = 0; x < w; ++x)
            to[x] = enhance ? enhanceGrey(from[x]) : from[x];
    }

    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
        return 0;
    }
    // Callers show the frame they handed in: it carries the curve only once the file does.
    if (enhance)
        for (std::size_t i = 0; i < w * h; ++i)
            pixels[i] = enhanceGrey(pixels[i]);
    return 1;
}

} // namespace vz::capture
