/*
 * Names a record's archive and zips the work folder into a new temporary folder that the object
 * owns. A repeated make drops the previous archive first, and a failed or cancelled one removes
 * its own folder, so path() is non-empty only after success.
 */
#include "net/upload/record_archive.h"

#include "net/zip/zip_folder.h"

#include <filesystem>
#include <strings.h>

namespace vz::net {
namespace {

std::string cleaned(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // UTF-8 bytes from 0x80 up are negative where char is signed; without the cast they would
        // count as control characters and be dropped.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F || c == '"')
            continue;
        out += c;
    }
    return out == "." || out == ".." ? std::string() : out;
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
    // Also leaves folder_ null, which the check below relies on when no temporary directory is
    // found.
    remove();
    reason.clear();
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (!ec)
        folder_ = std::make_unique<ScopedFolder>(temporary, "vidazo-upload-");
    if (!folder_ || folder_->path().empty()) {
        folder_.reset();
        reason = "创建临时目录失败!";
        return false;
    }
    path_ = folder_->path().string() + "/" + archiveName;

    ZipFolderFilter filter;
    filter.leaveOut = isStrayWorkFile;
    filter.cancel = cancel;
    const bool ok = ZipFolder(folder, path_, reason, nullptr, filter);
    if (!ok) {
        // A cancel replaces whatever reason the zip step gave.
        if (cancel && *cancel)
            reason = "取消上传";
        remove();
    }
    return ok;
}

void RecordArchive::remove()
{
    folder_.reset();
    path_.clear();
}

} // namespace vz::net
