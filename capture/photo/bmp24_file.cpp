#include "capture/photo/bmp24_file.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace vz::capture {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

bool writeBmp24(const fs::path& file, const CameraImage& image)
{
    if (image.empty() ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
        return false;
    const std::size_t stride = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
    const std::size_t pixels = stride * static_cast<std::size_t>(image.height);
    constexpr std::uint32_t headers = 14 + 40;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(headers + pixels);
    bytes.push_back('B');
    bytes.push_back('M');
    put32(bytes, static_cast<std::uint32_t>(headers + pixels));
    put32(bytes, 0);
    put32(bytes, headers);
    put32(bytes, 40);
    put32(bytes, static_cast<std::uint32_t>(image.width));
    put32(bytes, static_cast<std::uint32_t>(image.height));
    put16(bytes, 1);
    put16(bytes, 24);
    put32(bytes, 0);                                   // no compression
    put32(bytes, static_cast<std::uint32_t>(pixels));
    put32(bytes, 2835);                                // 72 dpi
    put32(bytes, 2835);
    put32(bytes, 0);
    put32(bytes, 0);
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* in = image.rgb.data() + static_cast<std::size_t>(y) * row;
        for (std::size_t x = 0; x < row; x += 3) {
            bytes.push_back(in[x + 2]);
            bytes.push_back(in[x + 1]);
            bytes.push_back(in[x]);
        }
        bytes.resize(bytes.size() + (stride - row), 0);
    }

    fs::path temporary = file;
    temporary += ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (written && closed)
        fs::rename(temporary, file, ec);
    if (!written || !closed || ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace vz::capture
