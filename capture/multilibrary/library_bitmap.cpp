#include "capture/multilibrary/library_bitmap.h"

#include "app/core/image_files.h"
#include "capture/multilibrary/fingerprint_source.h"

#include <system_error>

namespace vz::capture {
namespace {

std::int64_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int32_t>(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                                     std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24);
}

std::uint32_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

} // namespace

bool isAcceptedGreyBitmap(const std::vector<std::uint8_t>& file)
{
    constexpr std::size_t kHeaders = 1078;
    if (file.size() < kHeaders || file.size() > kMaxLibraryFileBytes || file[0] != 'B' || file[1] != 'M')
        return false;
    const std::int64_t offset = le32(file, 10), infoSize = le32(file, 14);
    const std::int64_t width = le32(file, 18), height = le32(file, 22);
    const std::uint32_t planes = le16(file, 26), bits = le16(file, 28);
    const std::int64_t compression = le32(file, 30), colours = le32(file, 46);
    if (offset != 1078 || infoSize != 40 || planes != 1 || bits != 8 || compression != 0 ||
        (colours != 0 && colours != 256) || !imageSizeAccepted(width, height))
        return false;
    const auto stride = static_cast<std::uint64_t>((width + 3) / 4 * 4);
    return file.size() >= kHeaders + stride * static_cast<std::uint64_t>(height);
}

bool storeTurnedBitmap(const std::filesystem::path& file, const std::filesystem::path& workImage)
{
    app::ImageFileData data;
    bool ok = data.load(file) == 0 && isAcceptedGreyBitmap(data.bytes()) && app::rotateBmp180(file, file);
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(file, workImage, ec);
        ok = !ec;
    }
    if (!ok)
        std::filesystem::remove(file, ec);
    return ok;
}

} // namespace vz::capture
