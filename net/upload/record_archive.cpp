#include "net/upload/record_archive.h"

#include "net/zip/zip_writer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <vector>

namespace vz::net {
namespace {

std::string cleaned(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F || c == '"')
            continue;
        out += c;
    }
    return out == "." || out == ".." ? std::string() : out;
}

// Regular files only (links are not followed), sorted so the archive is the
// same on every run.
bool listRecordFiles(const std::string& folder, std::vector<std::string>& names)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == ".." || isStrayWorkFile(name))
            continue;
        struct stat st{};
        if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

} // namespace

bool isStrayWorkFile(const std::string& name)
{
    for (const char* stray : {"Finger.bmp", "tmp.bmp", "img.bmp"})
        if (::strcasecmp(name.c_str(), stray) == 0)
            return true;
    return false;
}

std::string recordArchiveName(const std::string& id, const std::string& name)
{
    const std::string a = cleaned(id), b = cleaned(name);
    std::string stem = a;
    if (!b.empty())
        stem += (stem.empty() ? "" : " ") + b;
    return (stem.empty() ? std::string("record") : stem) + ".zip";
}

bool RecordArchive::make(const std::string& folder, const std::string& archiveName, std::string& reason,
                         const std::atomic<int>* cancel)
{
    remove();
    reason.clear();
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::vector<std::string> names;
    if (!listRecordFiles(base, names)) {
        reason = "打开文件夹失败!" + folder;
        return false;
    }
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "vidazo-upload-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data())) {
        reason = "创建临时目录失败!";
        return false;
    }
    folder_ = pattern;
    path_ = folder_ + "/" + archiveName;

    ZipHandle* zip = ZipCreate(path_);
    if (!zip) {
        reason = "创建压缩文件失败!" + path_;
        remove();
        return false;
    }
    bool ok = true;
    for (const auto& name : names) {
        if (cancel && *cancel) {
            reason = "取消上传";
            ok = false;
            break;
        }
        if (ZipAddFile(zip, name, base + "/" + name) != kZipOk) {
            reason = "压缩文件失败!" + name;
            ok = false;
            break;
        }
    }
    if (ZipClose(zip) != kZipOk && ok) {
        reason = "写压缩文件失败!" + path_;
        ok = false;
    }
    if (!ok)
        remove();
    return ok;
}

void RecordArchive::remove()
{
    if (folder_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
    path_.clear();
}

} // namespace vz::net
