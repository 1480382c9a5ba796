/*
 * Keeps the photo in memory, the area walk and the files on disk in step. A taken frame is written
 * to the work folder and read back, so save() stores exactly the bytes of that file. Whether there
 * is a walk is settled in the constructor, and the names of the photo, record and mask files
 * follow from it.
 */
#include "capture/photo/photo_session.h"

#include "app/core/record_files.h"
#include "capture/photo/bmp24_file.h"
#include "platform/profile.h"

#include <system_error>

namespace fs = std::filesystem;

namespace vz::capture {
namespace {

constexpr const char* kOptionsSection = "OPTIONS";
constexpr const char* kHelpKey = "CLOSE_PHOTO_HELP";

} // namespace

PhotoSession::PhotoSession(PhotoSessionSetup setup, const std::string& areaName,
                           const fs::path& targetFile, const std::string& caption)
    : setup_(std::move(setup)), singleFile_(targetFile), caption_(caption)
{
    if (const auto at = findPhotoArea(areaName))
        walk_.emplace(*at);
    helpClosed_ = profileInt(setup_.settingsFile, kOptionsSection, kHelpKey, 0) != 0;
    // Comes after the walk is set, because photoFile() depends on it.
    showStoredPhoto();
}

std::string PhotoSession::areaName() const
{
    return walk_ ? walk_->area().name : caption_;
}

std::string PhotoSession::areaText() const
{
    std::string text = "照片:" + areaName();
    if (walk_) {
        // The next area can lie in another tab, so its name is looked up by both tab and area.
        if (const auto next = walk_->next())
            text += "  切换到:" + photoTabs()[static_cast<std::size_t>(next->tab)]
                                      .areas[static_cast<std::size_t>(next->area)].name;
    }
    return text;
}

fs::path PhotoSession::photoFileOf(const PhotoArea& area) const
{
    return setup_.workFolder / (area.name + ".bmp");
}

fs::path PhotoSession::photoFile() const
{
    return walk_ ? photoFileOf(walk_->area()) : singleFile_;
}

fs::path PhotoSession::recordFile() const
{
    return setup_.recordFolder / photoFile().filename();
}

fs::path PhotoSession::takenFrameFile() const
{
    return setup_.workFolder / "img.bmp";
}

fs::path PhotoSession::maskFile() const
{
    return setup_.programFolder / "Appdata" / "images" / "masks" / (areaName() + ".png");
}

void PhotoSession::showStoredPhoto()
{
    photo_.load(photoFile());
}

bool PhotoSession::takePhoto(const CameraImage& frame)
{
    // Cleared first, so that after a failed write save() refuses instead of storing the previous
    // photo.
    photo_.clear();
    if (!writeBmp24(takenFrameFile(), frame))
        return false;
    return photo_.load(takenFrameFile()) == 0 && !photo_.empty();
}

bool PhotoSession::save()
{
    if (photo_.empty() || setup_.recordFolder.empty())
        return false;
    const auto written = photo_.save(photoFile());
    // A short write, as on a full disk, counts as a failure and keeps the incomplete file out of
    // the record folder.
    if (written != static_cast<std::int64_t>(photo_.bytes().size()))
        return false;
    if (!app::scrambleCopyFile(photoFile(), recordFile()))
        return false;
    ++saved_;
    return true;
}

void PhotoSession::selectArea(int area)
{
    if (walk_) {
        walk_->select(area);
        showStoredPhoto();
    }
}

bool PhotoSession::walkOn()
{
    if (!walk_ || !walk_->advance())
        return false;
    showStoredPhoto();
    return true;
}

void PhotoSession::setHelpClosed(bool closed)
{
    helpClosed_ = closed;
    writeProfileString(setup_.settingsFile, kOptionsSection, kHelpKey, closed ? "1" : "0");
}

void PhotoSession::removeFrameFiles() const
{
    std::error_code ec;
    // The error code overload keeps a missing file from throwing, which matters because the
    // dialog's destructor gets here.
    fs::remove(setup_.workFolder / "tmp.bmp", ec);
    fs::remove(takenFrameFile(), ec);
}

} // namespace vz::capture
