#include "app/core/image_files.h"

#include "platform/atomic_file.h"
#include "platform/grey_bitmap.h"
#include "platform/le_bytes.h"

#include <climits>
#include <fstream>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace vz::app {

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
    return bytes_.size() >= offset + 4 ? readLe32Signed(bytes_.data() + offset) : 0;
}

std::int32_t ImageFileData::width() const { return field(18); }
std::int32_t ImageFileData::height() const { return field(22); }

bool rotateBmp180(const fs::path& source, const fs::path& destination)
{
    ImageFileData file;
    if (file.load(source) != 0 || file.empty())
        return false;
    // Pixels right after the 256-entry palette, rows padded to 4 bytes; the other
    // header fields are copied as they are.
    GreyBitmapRules rules;
    rules.maxWidth = rules.maxHeight = INT32_MAX;
    rules.strictInfoHeader = false;
    rules.greyPalette = false;
    const std::optional<GreyBitmapView> view = viewGreyBitmap(file.bytes(), rules);
    if (!view)
        return false;
    const std::size_t width = static_cast<std::size_t>(view->width);
    const std::size_t rows = static_cast<std::size_t>(view->height);
    const std::size_t stride = view->stride;

    std::vector<std::uint8_t> out(file.bytes().begin(), file.bytes().begin() + kGreyBitmapHeaderBytes);
    out.resize(kGreyBitmapHeaderBytes + stride * rows, 0);
    // Stored row i of the turned picture is picture row i read backwards.
    std::uint8_t* dst = out.data() + kGreyBitmapHeaderBytes;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::uint8_t* src = view->row(static_cast<int>(i));
        for (std::size_t j = 0; j < width; ++j)
            dst[i * stride + j] = src[width - 1 - j];
    }

    return writeFileAtomically(destination, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

} // namespace vz::app
