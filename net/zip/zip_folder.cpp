#include "net/zip/zip_folder.h"

#include "net/zip/zip_writer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

struct FolderListing {
    bool listed = false;
    std::vector<std::string> files;
    std::vector<std::string> links;
};

// A link could name anything on the machine (or nothing): it is listed apart, never followed.
FolderListing ListFolder(const std::string& folder, const struct stat* skip) {
    FolderListing listing;
    DIR* dir = ::opendir(folder.c_str());
    listing.listed = dir != nullptr;
    if (!dir) return listing;
    while (dirent* d = ::readdir(dir)) {
        std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        struct stat st{};
        if (::lstat((folder + "/" + d->d_name).c_str(), &st) != 0) {
            listing.files.emplace_back(name);  // vanished or unreadable: let the add report it
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            listing.links.emplace_back(name);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (skip && st.st_dev == skip->st_dev && st.st_ino == skip->st_ino) continue;
        listing.files.emplace_back(name);
    }
    ::closedir(dir);
    // Listing order is arbitrary on Linux; a sorted archive is the same on every run.
    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.links.begin(), listing.links.end());
    return listing;
}

}  // namespace

bool ZipFolder(const std::string& folder, const std::string& archivePath, std::string& reason,
               std::vector<std::string>* skippedLinks, const ZipFolderFilter& filter) {
    reason.clear();
    if (skippedLinks) skippedLinks->clear();
    struct stat st{};
    ::unlink(archivePath.c_str());
    if (::lstat(archivePath.c_str(), &st) == 0) {
        reason = "删除文件失败!" + archivePath;
        return false;
    }
    ZipHandle* zip = ZipCreate(archivePath);
    if (!zip) {
        reason = "创建压缩文件失败!" + archivePath;
        return false;
    }
    struct stat self{};
    bool haveSelf = ::stat(archivePath.c_str(), &self) == 0;

    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    FolderListing listing = ListFolder(base, haveSelf ? &self : nullptr);
    bool ok = listing.listed;
    if (!ok) reason = "打开文件夹失败!" + folder;
    if (skippedLinks) *skippedLinks = listing.links;
    for (const auto& name : listing.files) {
        if (!ok) break;
        if (filter.leaveOut && filter.leaveOut(name)) continue;
        if (filter.cancel && filter.cancel->load()) {
            ok = false;
            break;
        }
        if (ZipAddFile(zip, name, base + "/" + name) != kZipOk) {
            reason = "压缩文件失败!" + name;
            ok = false;
        }
    }
    if (ZipClose(zip) != kZipOk && ok) {
        reason = "写压缩文件失败!" + archivePath;
        ok = false;
    }
    if (!ok) ::unlink(archivePath.c_str());
    return ok;
}
