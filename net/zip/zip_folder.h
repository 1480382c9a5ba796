// A whole folder into one archive: every regular file under its bare name.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// What a caller may add to the folder's own rules.
struct ZipFolderFilter {
    // Files left out by name, beside subfolders, links and the archive itself.
    std::function<bool(const std::string& name)> leaveOut;
    // Seen before each file: once set, the archive ends as failed with an empty reason.
    const std::atomic<int>* cancel = nullptr;
};

// Deletes an old archive at archivePath, then zips the files of `folder`
// (subfolders and the archive itself are left out). Symbolic links are not
// followed: they are left out and their names, sorted, go to `skippedLinks`
// when given. False with a reason text (UTF-8) when anything fails; a failed
// archive is removed, never left as made.
bool ZipFolder(const std::string& folder, const std::string& archivePath, std::string& reason,
               std::vector<std::string>* skippedLinks = nullptr, const ZipFolderFilter& filter = {});
