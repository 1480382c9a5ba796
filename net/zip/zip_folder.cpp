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

struct FileId {
    dev_t device;
    ino_t inode;
};

// A link could name anything on the machine (or nothing): it is listed apart, never followed.
FolderListing ListFolder(const std::string& folder, const std::vector<FileId>& skip) {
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
        if (std::any_of(skip.begin(), skip.end(),
                        [&](const FileId& id) { return st.st_dev == id.device && st.st_ino == id.inode; }))
            continue;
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
    struct stat old{};
    const bool haveOld = ::lstat(archivePath.c_str(), &old) == 0;
    ZipHandle* zip = ZipCreate(archivePath);
    if (!zip) {
        // Something in the way that a file cannot replace (a folder), or a folder we may not write into.
        reason = (haveOld ? "删除文件失败!" : "创建压缩文件失败!") + archivePath;
        return false;
    }
    // Neither the archive being written nor the old one it replaces goes into an
    // archive of their own folder.
    std::vector<FileId> self;
    struct stat written{};
    if (::fstat(ZipArchiveDescriptor(zip), &written) == 0) self.push_back({written.st_dev, written.st_ino});
    if (haveOld && S_ISREG(old.st_mode)) self.push_back({old.st_dev, old.st_ino});

    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    FolderListing listing = ListFolder(base, self);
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
    if (!ok) {
        ZipAbandon(zip);
    } else if (ZipClose(zip) != kZipOk) {
        reason = "写压缩文件失败!" + archivePath;
        ok = false;
    }
    return ok;
}
