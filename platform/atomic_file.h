// Replacing a file so that a kill, a full disk or a failed write at any moment
// leaves either the old content whole or the new content whole: the bytes go to
// a temporary file in the same folder, are flushed to disk, and the temporary is
// renamed over the target, then the folder itself is flushed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vz {

// For writers that stream (archives, copies). Nothing under the target's name
// changes until commit(); destroying an uncommitted file removes its temporary.
class AtomicFile {
public:
    // A new file gets `mode` as open(2) gives it (the umask applies). A link under
    // the target's name is replaced, not followed.
    explicit AtomicFile(std::filesystem::path target, mode_t mode = 0666);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything failed; error() then names the file and the cause.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The temporary's descriptor, for writers of their own (-1 after a failure).
    int fd() const { return fd_; }

    bool write(std::string_view data);
    // Marks a failure of a writer that used fd() itself.
    void fail(const std::string& cause);
    // Flushes, renames over the target and flushes the folder. False (and the old
    // file untouched) on any failure, including an earlier one.
    bool commit();

private:
    void setError(const std::string& cause, int err);
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::string error_;
};

// The whole of `data` as the new content of `file`; false with `error` naming
// the file when it could not be written, the old file then being as it was.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view data, std::string* error = nullptr,
                         mode_t mode = 0666);

// Flushes a file written by other means, or a folder's entries, to disk; false
// when it cannot be opened or the disk refuses.
bool flushToDisk(const std::filesystem::path& fileOrFolder);

}  // namespace vz
