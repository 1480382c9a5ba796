#include "capture/sensor/work_image_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace vz::capture {
namespace {

constexpr std::size_t kPixelOffset = 14 + 40 + 256 * 4;

// Little-endian fields at fixed offsets of the headers.
class HeaderWriter {
public:
    explicit HeaderWriter(std::uint8_t* at) : at_(at) {}
    void u16(std::size_t offset, std::uint32_t v)
    {
        at_[offset] = std::uint8_t(v);
        at_[offset + 1] = std::uint8_t(v >> 8);
    }
    void u32(std::size_t offset, std::uint32_t v)
    {
        u16(offset, v & 0xFFFF);
        u16(offset + 2, v >> 16);
    }

private:
    std::uint8_t* at_;
};

} // namespace

int writeWorkImage(const std::filesystem::path& path, const std::uint8_t* pixels, int width,
                   int height)
{
    if (!pixels || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return 0;
    const std::size_t rowBytes = static_cast<std::size_t>(width);
    const std::size_t rows = static_cast<std::size_t>(height);
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    std::vector<std::uint8_t> file(kPixelOffset + stride * rows, 0);

    HeaderWriter h(file.data());
    file[0] = 'B';
    file[1] = 'M';
    h.u32(2, static_cast<std::uint32_t>(file.size()));
    h.u32(10, kPixelOffset);
    h.u32(14, 40);
    h.u32(18, static_cast<std::uint32_t>(width));
    h.u32(22, static_cast<std::uint32_t>(height));
    h.u16(26, 1);
    h.u16(28, 8);
    h.u32(34, static_cast<std::uint32_t>(stride * rows));
    h.u32(46, 256);
    for (std::size_t i = 0; i < 256; ++i)
        std::memset(file.data() + 54 + 4 * i, static_cast<int>(i), 3);
    for (std::size_t y = 0; y < rows; ++y)
        std::memcpy(file.data() + kPixelOffset + (rows - 1 - y) * stride, pixels + y * rowBytes,
                    rowBytes);

    const std::filesystem::path temp = path.string() + ".part" + std::to_string(::getpid());
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        std::puts("open new.bmp failed");
        std::fflush(stdout);
        return 0;
    }
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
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
