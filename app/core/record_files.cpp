#include "app/core/record_files.h"

#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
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

namespace {

// Streams `source` into a new `target` that replaces the old one only once it is
// complete and on disk; combined with kScrambleByte when asked.
bool copyThroughAtomicFile(const fs::path& source, const fs::path& target, bool scramble, std::string* error)
{
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        if (error)
            *error = "cannot read " + source.string();
        return false;
    }
    AtomicFile out(target, 0600);
    // Prints and photos of a person: readable by this user only, whatever the umask.
    if (out.ok())
        ::fchmod(out.fd(), 0600);
    char block[1024];
    while (out.ok()) {
        const std::size_t n = std::fread(block, 1, sizeof block, in);
        if (scramble)
            for (std::size_t i = 0; i < n; ++i)
                block[i] = static_cast<char>(block[i] ^ kScrambleByte);
        if (n > 0 && !out.write(std::string_view(block, n)))
            break;
        if (n < sizeof block) {
            if (std::ferror(in))
                out.fail("cannot read " + source.string());
            break;
        }
    }
    std::fclose(in);
    const bool done = out.commit();
    if (!done && error)
        *error = out.error();
    return done;
}

} // namespace

bool scrambleCopyFile(const fs::path& source, const fs::path& target, std::string* error)
{
    return copyThroughAtomicFile(source, target, true, error);
}

bool copyFileAtomically(const fs::path& source, const fs::path& target, std::string* error)
{
    return copyThroughAtomicFile(source, target, false, error);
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

bool makePrivateFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0)
        return false;
    // The umask may have taken bits from the owner as well.
    ::chmod(folder.c_str(), 0700);
    return true;
}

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

bool copyRecordToWorkFolder(const fs::path& recordFolder, const fs::path& workFolder, std::string* error)
{
    clearFolderFiles(workFolder);
    bool copied = true;
    std::error_code ec;
    for (fs::directory_iterator it(recordFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!fs::is_regular_file(it->symlink_status(entryError)) || entryError)
            continue;
        const fs::path target = workFolder / it->path().filename();
        std::string failure;
        const bool done = isBmpName(it->path()) ? scrambleCopyFile(it->path(), target, &failure)
                                                : copyFileAtomically(it->path(), target, &failure);
        if (!done && copied && error)
            *error = failure;
        copied = copied && done;
    }
    // A folder that cannot be read (gone, no access) is not an empty record.
    if (ec && copied) {
        if (error)
            *error = "cannot read " + recordFolder.string() + ": " + ec.message();
        copied = false;
    }
    return copied;
}

} // namespace vz::app
