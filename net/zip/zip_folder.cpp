#include "net/zip/zip_folder.h"

#include "net/zip/zip_writer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> RegularFiles(const std::string& folder, const struct stat* skip, bool& listed) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    listed = dir != nullptr;
    if (!dir) return names;
    while (dirent* d = ::readdir(dir)) {
        std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        struct stat st{};
        if (::stat((folder + "/" + d->d_name).c_str(), &st) != 0) {
            names.emplace_back(name);  // vanished or unreadable: let the add report it
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (skip && st.st_dev == skip->st_dev && st.st_ino == skip->st_ino) continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    // Listing order is arbitrary on Linux; a sorted archive is the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool ZipFolder(const std::string& folder, const std::string& archivePath, std::string& reason) {
    reason.clear();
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

    bool listed = false;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::vector<std::string> names = RegularFiles(base, haveSelf ? &self : nullptr, listed);
    bool ok = listed;
    if (!listed) reason = "打开文件夹失败!" + folder;
    for (const auto& name : names) {
        if (!ok) break;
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
