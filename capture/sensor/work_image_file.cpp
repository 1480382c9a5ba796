/*
 * Encodes grey pixels as a BMP in memory, writes that to a temporary file and renames it over the
 * target, returning 0 as soon as a step fails.
 */
#include "capture/sensor/work_image_file.h"

#include "platform/grey_bitmap.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace vz::capture {

int writeWorkImage(const std::filesystem::path& path, const std::uint8_t* pixels, int width,
                   int height)
{
    if (!pixels || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return 0;
    vz::BmpWriteLayout layout;
    layout.imageBytesField = true;
    layout.coloursUsedField = true;
    const std::vector<std::uint8_t> file = vz::greyBitmapFile(pixels, width, height, layout);
    if (file.empty())
        return 0;

    // Beside the target, so the rename stays within one file system; the process id keeps two
    // processes from sharing a name.
    const std::filesystem::path temp = path.string() + ".part" + std::to_string(::getpid());
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        std::puts("open new.bmp failed");
        std::fflush(stdout);
        return 0;
    }
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose stands first so that it runs even after a short write; buffered bytes may fail to
    // reach the disk only here.
    ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return 0;
    }
    return 1;
}

} // namespace vz::capture
