// A fresh folder only this user can enter, made under a given folder and removed with its
// content when the object goes: the staging place of an archive or a mail's attachment.
#pragma once

#include <filesystem>
#include <string>

namespace vz {

class ScopedFolder {
public:
    // `prefix` starts the folder's name; an empty path() says it could not be made.
    ScopedFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~ScopedFolder();
    ScopedFolder(const ScopedFolder&) = delete;
    ScopedFolder& operator=(const ScopedFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace vz
