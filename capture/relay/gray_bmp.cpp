/*
 * Puts grey pixels through an optional tone curve and writes them as a BMP file in one
 * all-or-nothing step. The curve works on a copy, which reaches the caller's buffer only after the
 * rename has succeeded.
 */
#include "capture/relay/gray_bmp.h"

#include "platform/grey_bitmap.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace vz::capture {

std::atomic<int> enhancementSwitch{1};

std::uint8_t enhanceGrey(std::uint8_t pixel)
{
    int v = pixel;
    // Each darkening range ends below the start of the next (69 gives 61, 119 gives 100), so no
    // pixel is darkened twice. The last step does work on the darkened value: 100 becomes 84, then
    // 79; 219 becomes 176, then 255.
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

int WriteGrayBmp(const std::filesystem::path& path, std::uint8_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0 || width > 65536 || height > 65536)
        return 0;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Read once, so a switch changed during the call cannot split buffer and file.
    const bool enhance = enhancementSwitch.load() != 0;
    std::vector<std::uint8_t> enhanced;
    if (enhance) {
        enhanced.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            enhanced[i] = enhanceGrey(pixels[i]);
    }
    vz::BmpWriteLayout layout;
    layout.paletteFourthByte = 255;
    const std::vector<std::uint8_t> file = vz::greyBitmapFile(enhance ? enhanced.data() : pixels, width, height, layout);
    if (file.empty())
        return 0;

    // Same folder as the target, so the rename stays within one file system.
    const std::filesystem::path temp = path.string() + ".part" + std::to_string(::getpid());
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out)
        return 0;
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first in the expression: it must run even after a short write, and it reports
    // errors from the final flush.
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
        std::copy(enhanced.begin(), enhanced.end(), pixels);
    return 1;
}

} // namespace vz::capture
