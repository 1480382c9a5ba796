#include "capture/multilibrary/library_bitmap.h"

#include "app/core/image_files.h"
#include "capture/multilibrary/fingerprint_source.h"
#include "platform/grey_bitmap.h"

#include <system_error>

namespace vz::capture {

bool isAcceptedGreyBitmap(const std::vector<std::uint8_t>& file)
{
    if (file.size() > kMaxLibraryFileBytes)
        return false;
    const std::optional<vz::GreyBitmapView> bitmap = vz::viewGreyBitmap(file);
    return bitmap && imageSizeAccepted(bitmap->width, bitmap->height);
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
