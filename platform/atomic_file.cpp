/*
 * Replaces a file by way of a temporary in the same folder. The constructor clears leftovers and
 * opens the temporary, write() or a user of fd() fills it, and commit() syncs, closes and renames
 * it. The first error sticks in error_: ok() turns false, and later steps are skipped. discard()
 * is the common way out and may run repeatedly.
 */
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vz {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTemporarySuffix = ".tmp";

// ".<name>.<pid>.<n>.tmp": hidden, and its writer's process is in its name.
std::string temporaryPrefix(const fs::path& target) { return "." + target.filename().string() + "."; }

// A save killed part-way leaves its temporary behind; the next save of the same
// file clears those whose process is gone, so that none travels with a record.
void removeOrphanedTemporaries(const fs::path& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::string suffix = kTemporarySuffix;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The strict length test leaves room for something between prefix and suffix.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // For ".a.zip.412.0.tmp" the prefix is ".a.zip.", and strtol reads 412 and stops at the
        // dot.
        const pid_t pid = pid_t(std::strtol(name.c_str() + prefix.size(), nullptr, 10));
        // Signal 0 only asks whether the process exists. A refusal for lack of rights means it
        // does, so only ESRCH allows the removal.
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

void syncFolder(const fs::path& folder) { (void)flushToDisk(folder.empty() ? fs::path(".") : folder); }

}  // namespace

AtomicFile::AtomicFile(fs::path target, mode_t mode) : target_(std::move(target)) {
    // Keeps two temporaries of one process apart, even for the same target.
    static std::atomic<unsigned> counter{0};
    const fs::path folder = target_.parent_path();
    const std::string prefix = temporaryPrefix(target_);
    removeOrphanedTemporaries(folder, prefix);
    temporary_ = folder / (prefix + std::to_string(::getpid()) + "." + std::to_string(counter++) + kTemporarySuffix);
    // O_EXCL makes an existing name an error instead of writing into that file.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) {
        const int err = errno;
        // Cleared so that discard() does not unlink a file this object did not create.
        temporary_.clear();
        setError("", err);
    }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::setError(const std::string& cause, int err) {
    // The first cause is kept; later ones are mostly its consequences.
    if (!error_.empty()) return;
    error_ = "cannot write " + target_.string() + ": " + (cause.empty() ? std::strerror(err) : cause);
}

void AtomicFile::fail(const std::string& cause) { setError(cause, 0); }

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool AtomicFile::write(std::string_view data) {
    while (ok() && !data.empty()) {
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            setError("", n < 0 ? errno : ENOSPC);
            break;
        }
        data.remove_prefix(std::size_t(n));
    }
    if (!ok()) discard();
    return ok();
}

bool AtomicFile::commit() {
    // A full disk may show only when the cached pages are written out.
    if (ok() && ::fsync(fd_) != 0) setError("", errno);
    if (ok()) {
        const int rc = ::close(fd_);
        // Given up whatever close returned, so that discard() does not close it twice.
        fd_ = -1;
        if (rc != 0) setError("", errno);
    }
    if (ok() && ::rename(temporary_.c_str(), target_.c_str()) != 0) setError("", errno);
    if (!ok()) {
        discard();
        return false;
    }
    temporary_.clear();
    // Its result is ignored: the new content already has the name.
    syncFolder(target_.parent_path());
    return true;
}

bool flushToDisk(const fs::path& fileOrFolder) {
    const int fd = ::open(fileOrFolder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

bool writeFileAtomically(const fs::path& file, std::string_view data, std::string* error, mode_t mode) {
    AtomicFile out(file, mode);
    const bool done = out.write(data) && out.commit();
    if (!done && error) *error = out.error();
    return done;
}

}  // namespace vz
