#include "app/tests/test_support.h"

#include "app/core/record_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vz::app::testing {

std::vector<std::uint8_t> greyBmp(int width, int height, int seed)
{
    const int stride = (width + 3) / 4 * 4;
    const std::uint32_t size = 1078 + static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> b(size, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 1078);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    b[26] = 1;
    b[28] = 8;
    put32(34, static_cast<std::uint32_t>(stride * height));
    put32(46, 256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            b[54 + static_cast<std::size_t>(i * 4 + c)] = static_cast<std::uint8_t>(i);
    for (int r = 0; r < height; ++r)
        for (int p = 0; p < width; ++p)
            b[1078 + static_cast<std::size_t>(r * stride + p)] =
                static_cast<std::uint8_t>((r * width + p + seed) % 256);
    return b;
}

std::vector<std::uint8_t> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::uint8_t> scrambled(std::vector<std::uint8_t> bytes)
{
    for (auto& b : bytes)
        b ^= kScrambleByte;
    return bytes;
}

std::string iconvFromGbk(const fs::path& file)
{
    const std::string command = "iconv -f CP936 -t UTF-8 '" + file.string() + "'";
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

} // namespace vz::app::testing
