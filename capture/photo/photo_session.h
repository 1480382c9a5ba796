// What the photo dialog does, without the dialog: the photo being taken, the area
// walk, the files in the work and record folders, and the photo help switch.
#pragma once

#include "app/core/image_files.h"
#include "capture/photo/camera_frame.h"
#include "capture/photo/photo_walk.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vz::capture {

struct PhotoSessionSetup {
    std::filesystem::path workFolder;
    std::filesystem::path recordFolder;
    std::filesystem::path programFolder;   // holds Appdata/images/masks
    std::filesystem::path settingsFile;    // "参数.ini"
};

class PhotoSession {
public:
    // `areaName` is the full name of an area ("左手ab嵴线"); any other name (the head
    // photo) makes a session of the one photo `targetFile` under `caption`.
    PhotoSession(PhotoSessionSetup setup, const std::string& areaName,
                 const std::filesystem::path& targetFile, const std::string& caption);

    // One photo only: no area buttons and no walk.
    bool singlePhoto() const { return !walk_; }
    const PhotoWalk* walk() const { return walk_ ? &*walk_ : nullptr; }
    std::string areaName() const;
    // "照片:<area>  切换到:<next>" (no second part at the walk's end).
    std::string areaText() const;

    std::filesystem::path photoFile() const;       // in the work folder
    std::filesystem::path recordFile() const;      // the same name in the record folder
    std::filesystem::path takenFrameFile() const;  // "img.bmp" in the work folder
    std::filesystem::path maskFile() const;        // "Appdata/images/masks/<area>.png"
    std::filesystem::path photoFileOf(const PhotoArea& area) const;

    // The photo shown: the area's stored photo, or the frame just taken.
    const app::ImageFileData& photo() const { return photo_; }
    void showStoredPhoto();
    // Writes `frame` as "img.bmp" and shows it; false (and nothing shown) when it
    // cannot be written.
    bool takePhoto(const CameraImage& frame);
    // Writes the photo shown to the area's file in the work folder and, scrambled,
    // into the record folder. False when either is not written whole.
    bool save();
    bool anySaved() const { return saved_ > 0; }
    int savedCount() const { return saved_; }

    // An area button of the current tab.
    void selectArea(int area);
    // The walk's step after a save; false at its end.
    bool walkOn();

    // Section "OPTIONS", key "CLOSE_PHOTO_HELP" of the settings file.
    bool helpClosed() const { return helpClosed_; }
    void setHelpClosed(bool closed);

    // "tmp.bmp" and "img.bmp" leave the work folder, so that a frame nobody saved
    // never travels with the record.
    void removeFrameFiles() const;

private:
    PhotoSessionSetup setup_;
    std::optional<PhotoWalk> walk_;
    std::filesystem::path singleFile_;
    std::string caption_;
    app::ImageFileData photo_;
    int saved_ = 0;
    bool helpClosed_ = false;
};

} // namespace vz::capture
