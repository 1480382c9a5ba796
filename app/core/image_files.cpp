#include "app/core/image_files.h"

#include "platform/atomic_file.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kPalette = 1024;

std::int32_t readLe32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

std::uint16_t readLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

} // namespace

int ImageFileData::load(const fs::path& file)
{
    bytes_.clear();
    std::error_code ec;
    // Only a plain file: opening a pipe or device would block or never end.
    if (!fs::is_regular_file(file, ec))
        return -1;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxImageFileBytes)
        return -1;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return -1;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) == size)
        bytes_ = std::move(data);
    return 0;
}

std::int64_t ImageFileData::save(const fs::path& file) const
{
    if (bytes_.empty())
        return 0;
    const std::string_view data(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    return writeFileAtomically(file, data) ? static_cast<std::int64_t>(bytes_.size()) : 0;
}

std::int32_t ImageFileData::field(std::size_t offset) const
{
    return bytes_.size() >= offset + 4 ? readLe32(bytes_.data() + offset) : 0;
}

std::int32_t ImageFileData::width() const { return field(18); }
std::int32_t ImageFileData::height() const { return field(22); }

bool rotateBmp180(const fs::path& source, const fs::path& destination)
{
    ImageFileData file;
    if (file.load(source) != 0 || file.empty())
        return false;
    const std::vector<std::uint8_t>& in = file.bytes();
    constexpr std::size_t headers = kFileHeader + kInfoHeader + kPalette;
    if (in.size() < headers || in[0] != 'B' || in[1] != 'M')
        return false;
    const std::int32_t width = readLe32(in.data() + kFileHeader + 4);
    const std::int32_t height = readLe32(in.data() + kFileHeader + 8);
    const std::uint16_t bits = readLe16(in.data() + kFileHeader + 14);
    if (bits != 8 || width <= 0 || height <= 0)
        return false;
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    const std::size_t rows = static_cast<std::size_t>(height);
    if (in.size() < headers + stride * rows)
        return false;

    std::vector<std::uint8_t> out(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(headers));
    out.resize(headers + stride * rows, 0);
    const std::uint8_t* src = in.data() + headers;
    std::uint8_t* dst = out.data() + headers;
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < static_cast<std::size_t>(width); ++j)
            dst[i * stride + j] = src[(rows - 1 - i) * stride + (width - 1 - j)];

    return writeFileAtomically(destination, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

} // namespace vz::app
