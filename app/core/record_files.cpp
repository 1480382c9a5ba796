#include "app/core/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace vz::app {

bool isBmpName(const fs::path& name)
{
    const std::string text = name.filename().string();
    const auto dot = text.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = text.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext == ".bmp";
}

bool scrambleCopyFile(const fs::path& source, const fs::path& target)
{
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        return false;
    const fs::path partial = target.string() + ".part";
    // Prints and photos of a person: readable by this user only, whatever the umask.
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0)
            ::close(fd);
        std::fclose(in);
        return false;
    }
    ::fchmod(fd, 0600);
    bool ok = true;
    unsigned char block[1024];
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, in);
        for (std::size_t i = 0; i < n; ++i)
            block[i] ^= kScrambleByte;
        if (n > 0 && std::fwrite(block, 1, n, out) != n) {
            ok = false;
            break;
        }
        if (n < sizeof block) {
            ok = !std::ferror(in);
            break;
        }
    }
    std::fclose(in);
    ok = (std::fflush(out) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    std::error_code ec;
    if (ok)
        fs::rename(partial, target, ec);
    if (!ok || ec) {
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

namespace {

void removeTree(const fs::path& folder)
{
    std::error_code ec;
    // The folder's own permissions decide whether its entries can go; links were
    // sorted out by the caller, so this only ever touches a real folder.
    ::chmod(folder.c_str(), S_IRWXU);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        const auto status = fs::symlink_status(entry, ec);
        if (ec)
            continue;
        if (fs::is_directory(status))
            removeTree(entry);
        else
            fs::remove(entry, ec);
    }
    fs::remove(folder, ec);
}

} // namespace

void deleteFolderTree(const fs::path& folder)
{
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (ec)
        return;
    if (fs::is_directory(status))
        removeTree(folder);
    else if (fs::is_symlink(status))
        fs::remove(folder, ec);
}

void clearFolderFiles(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!fs::is_directory(it->symlink_status(entryError)) && !entryError)
            fs::remove(it->path(), entryError);
    }
}

void keepRecordPrivate(const fs::path& recordFolder)
{
    struct stat st {};
    if (::lstat(recordFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return;
    if ((st.st_mode & 0777) != 0700)
        ::chmod(recordFolder.c_str(), 0700);
    std::error_code ec;
    for (fs::directory_iterator it(recordFolder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat file {};
        const fs::path entry = it->path();
        if (::lstat(entry.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == ::geteuid() &&
            (file.st_mode & 0777) != 0600)
            ::chmod(entry.c_str(), 0600);
    }
}

void copyRecordToWorkFolder(const fs::path& recordFolder, const fs::path& workFolder)
{
    clearFolderFiles(workFolder);
    std::error_code ec;
    for (fs::directory_iterator it(recordFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!fs::is_regular_file(it->symlink_status(entryError)) || entryError)
            continue;
        const fs::path target = workFolder / it->path().filename();
        if (isBmpName(it->path()))
            scrambleCopyFile(it->path(), target);
        else
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, entryError);
    }
}

} // namespace vz::app
