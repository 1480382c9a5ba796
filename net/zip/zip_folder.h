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

// Zips the files of `folder` into a new archive that replaces the one at
// archivePath only once it is whole (subfolders, the archive and its old
// version are left out). Symbolic links are not followed: they are left out and
// their names, sorted, go to `skippedLinks` when given. False with a reason text
// (UTF-8) when anything fails; the old archive then stays as it was.
bool ZipFolder(const std::string& folder, const std::string& archivePath, std::string& reason,
               std::vector<std::string>* skippedLinks = nullptr, const ZipFolderFilter& filter = {});
