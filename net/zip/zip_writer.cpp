/*
 * Writes an archive front to back: a provisional local header, the file's stored or deflated
 * bytes, then the same header again in place once checksum and sizes are known. CZipWriter keeps
 * an Entry for each finished file, and close() turns that list into the central directory and the
 * end record. The free functions wrap a writer in a ZipHandle and refuse unusable handles. Calls
 * go ZipCreate, ZipAddFile per file, then ZipClose or ZipAbandon, either of which frees the
 * handle. written_ counts the archive's bytes and supplies the offsets.
 */
#include "net/zip/zip_writer.h"

#include "net/zip/crc32.h"
#include "net/zip/deflate.h"
#include "platform/atomic_file.h"
#include "platform/le_bytes.h"
#include "platform/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Process-wide like the rest of the interface; atomic so that two zipping threads do not race on it.
std::atomic<std::uint32_t> g_lastResult{kZipOk};

// Hands its argument back, so that a caller can record and return a result in one expression.
std::uint32_t Remember(std::uint32_t result) {
    g_lastResult = result;
    return result;
}

constexpr std::uint16_t kVersionMadeBy = 0x0B17;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kFlagSizesFollow = 8;
constexpr std::uint16_t kFlagMaximum = 2;  // deflated at level 8 or 9
constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;
// The timestamp block of LocalHeader: 2 bytes tag, 2 length, 1 flags and three 4-byte times, 17 in
// all. The central block holds one time: 2 + 2 + 1 + 4 = 9. Both must change together with the
// code that writes the blocks.
constexpr int kLocalExtraSize = 17;
constexpr int kCentralExtraSize = 9;
constexpr int kEndRecordSize = 22;
constexpr std::size_t kNameCapacity = 260;  // at most 259 bytes stay
constexpr std::size_t kWorkBuffer = 16384;
// Sizes and offsets are 32-bit fields in the headers, and the entry count in the end record is a
// 16-bit one.
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;
constexpr std::size_t kMaxEntries = 0xFFFF;

using Bytes = std::vector<std::uint8_t>;

void AppendText(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

// A write may take only part of the data, so the loop moves on by what was accepted. A return of 0
// counts as failure, as retrying it could loop forever.
bool WriteAll(int fd, const void* data, std::size_t length) {
    auto* p = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= std::size_t(n);
    }
    return true;
}

// One read, possibly shorter than `cap`: 0 at the end of the file, negative on an error. Only an
// interrupted call is repeated.
long ReadSome(int fd, std::uint8_t* buf, std::size_t cap) {
    for (;;) {
        ssize_t n = ::read(fd, buf, cap);
        if (n < 0 && errno == EINTR) continue;
        return long(n);
    }
}

// Extensions of already-compressed formats, kept as they are.
bool IsStoredExtension(std::string_view name) {
    static const char* const kStored[] = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    // From the last dot on: "a.tar.gz" is judged by ".gz". A dot in a folder part does no harm,
    // since "x.zip/readme" yields ".zip/readme", which matches nothing.
    std::string_view ext = name.substr(dot);
    for (const char* s : kStored) {
        std::string_view candidate(s);
        if (candidate.size() == ext.size() &&
            std::equal(ext.begin(), ext.end(), candidate.begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
            return true;
    }
    return false;
}

// An executable image: "MZ", and the header offset at 60 naming a known signature.
bool IsExecutableImage(int fd, std::uint64_t size) {
    if (size <= 40) return false;
    std::uint8_t head[64] = {};
    // pread leaves the descriptor's position at 0, where the copy that follows starts reading.
    if (::pread(fd, head, sizeof head, 0) < 62) return false;
    if (head[0] != 0x4D || head[1] != 0x5A) return false;
    if (size < 64) return false;
    std::uint32_t offset = vz::readLe32(head + 60);
    // Added in 64 bits, so that an offset near the 32-bit limit cannot wrap round to a small one.
    if (std::uint64_t(offset) + 52 >= size) return false;
    std::uint8_t sig[4];
    if (::pread(fd, sig, 4, off_t(offset)) != 4) return false;
    std::uint32_t value = vz::readLe32(sig);
    // All four bytes are compared: 0x4550 needs 'P', 'E' and then two zero bytes.
    return value == 0x4550 || value == 0x454E || value == 0x454C || value == 0x5A4D;
}

// Windows attribute bits in the low half, the Unix type and owner rights in the high half.
std::uint32_t ExternalAttributes(const struct stat& st, std::string_view bareName, bool executable) {
    // An ordinary file its owner may write gives 0x20 + 0x80000000 + 0x1000000 + 0x800000 =
    // 0x81800020, whose high half 0x8180 is octal 100600. The execute bit comes from the file's
    // content, not from its mode.
    bool readOnly = !(st.st_mode & S_IWUSR);
    std::uint32_t a = 0;
    if (readOnly) a |= 0x1;
    if (!bareName.empty() && bareName[0] == '.') a |= 0x2;  // the Linux idea of hidden
    a |= 0x20;                                               // new files carry the archive bit
    a |= 0x80000000u;                                        // regular file
    a |= 0x1000000;                                          // owner read
    if (!readOnly) a |= 0x800000;
    if (executable) a |= 0x400000;
    return a;
}

// Packs a UTC time: 2024-03-05 10:20:31 has date 44 * 512 + 3 * 32 + 5 = 0x5865 and time 10 * 2048
// + 20 * 32 + 15 = 0x528F, together 0x5865528F. Seconds are kept in steps of two, so 31 becomes
// 30. Years wrap modulo 128 to fit seven bits: 1979 is stored as 127.
std::uint32_t DosTimeStamp(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    std::uint32_t date = std::uint32_t(((year - 1980) % 128 + 128) % 128) * 512 + std::uint32_t(tm.tm_mon + 1) * 32 +
                         std::uint32_t(tm.tm_mday);
    std::uint32_t time = std::uint32_t(tm.tm_hour) * 2048 + std::uint32_t(tm.tm_min) * 32 + std::uint32_t(tm.tm_sec / 2);
    return date << 16 | time;
}

// A name that an unpacker would place outside its target folder: a ".." part,
// a leading '/' or a drive ("C:").
bool LeavesTheFolder(std::string_view name) {
    // front() needs a name that is not empty; addFile tests that first.
    if (name.front() == '/') return true;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return true;
    // Only a whole part equal to ".." counts, so "a..b" passes. In "a/.." the second round starts
    // at 2 and sees "..". The bound includes size() so that a name ending in '/' still gives
    // substr a valid start.
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = std::min(name.find('/', at), name.size());
        if (name.substr(at, end - at) == "..") return true;
        at = end + 1;
    }
    return false;
}

// What the headers say about one file. It is filled in by addFile and kept until close() writes
// the central directory.
struct Entry {
    // Goes into the central header, while localFlags goes into the local one. addFile makes them
    // equal once the data is written.
    std::uint16_t flags = 0;
    std::uint16_t localFlags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosTime = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localHeaderOffset = 0;
    std::uint32_t modified = 0, accessed = 0, created = 0;
    std::string name;  // GBK, '/' separators
};

// Built twice per file and written to the same place, so its length must depend on nothing but the
// name: 30 + 5 + 17 = 52 bytes for "a.txt".
Bytes LocalHeader(const Entry& e) {
    using vz::appendLe16;
    using vz::appendLe32;
    Bytes w;
    appendLe32(w, 0x04034B50);
    appendLe16(w, kVersionNeeded);
    appendLe16(w, e.localFlags);
    appendLe16(w, e.method);
    appendLe32(w, e.dosTime);  // time in the low half, date in the high half
    appendLe32(w, e.crc);
    appendLe32(w, e.compressedSize);
    appendLe32(w, e.uncompressedSize);
    appendLe16(w, std::uint32_t(e.name.size()));
    appendLe16(w, kLocalExtraSize);
    AppendText(w, e.name);
    appendLe16(w, 0x5455);
    // 13 bytes follow: the flag byte and three 4-byte times. The three bits set in 7 announce
    // modification, access and creation time, in this order.
    appendLe16(w, 13);
    w.push_back(7);
    appendLe32(w, e.modified);
    appendLe32(w, e.accessed);
    appendLe32(w, e.created);
    return w;
}

Bytes CentralHeader(const Entry& e) {
    using vz::appendLe16;
    using vz::appendLe32;
    Bytes w;
    appendLe32(w, 0x02014B50);
    appendLe16(w, kVersionMadeBy);
    appendLe16(w, kVersionNeeded);
    appendLe16(w, e.flags);
    appendLe16(w, e.method);
    appendLe32(w, e.dosTime);
    appendLe32(w, e.crc);
    appendLe32(w, e.compressedSize);
    appendLe32(w, e.uncompressedSize);
    appendLe16(w, std::uint32_t(e.name.size()));
    appendLe16(w, kCentralExtraSize);
    appendLe16(w, 0);  // comment
    appendLe16(w, 0);  // disk number start
    appendLe16(w, 0);  // internal attributes
    appendLe32(w, e.externalAttributes);
    appendLe32(w, e.localHeaderOffset);
    AppendText(w, e.name);
    appendLe16(w, 0x5455);
    // Only the modification time is repeated here, so the length is 1 + 4 = 5. The flag byte stays
    // 7 because it describes the local header's block.
    appendLe16(w, 5);
    w.push_back(7);
    appendLe32(w, e.modified);
    return w;
}

}  // namespace

// Holds either file_, which owns the descriptor, or a bare fd_ of its own. Between calls without a
// sticky error the descriptor stands at written_, the end of the archive.
class CZipWriter {
public:
    // Writes into the temporary of `file`, which takes the archive's name only
    // once the whole archive is written and on disk.
    explicit CZipWriter(std::unique_ptr<vz::AtomicFile> file)
        : file_(std::move(file)), fd_(file_->fd()), buffer_(kWorkBuffer) {}
    // Writes straight into a target that is no regular file (a device).
    explicit CZipWriter(int fd) : fd_(fd), buffer_(kWorkBuffer) {}
    ~CZipWriter() { discard(); }

    std::uint32_t addFile(const std::string& nameUtf8, const std::string& sourcePath);
    std::uint32_t close();
    int descriptor() const { return fd_; }

private:
    std::uint32_t copyStored(int src, Entry& e);
    std::uint32_t copyDeflated(int src, Entry& e);
    // An archive never closed leaves the target as it was and no temporary.
    void discard() {
        // The AtomicFile closes its own descriptor, so fd_ is closed here only when there is no
        // file_. After close() both are empty and this does nothing.
        if (file_) file_.reset();
        else if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // For bytes that lengthen the archive: written_ grows only when all of them went out.
    bool put(const void* data, std::size_t length) {
        if (!WriteAll(fd_, data, length)) return false;
        written_ += length;
        return true;
    }

    std::unique_ptr<vz::AtomicFile> file_;  // none when writing straight into the target
    int fd_;
    // Set once the archive's bytes can no longer be relied on, and not cleared again: addFile then
    // refuses and close() throws the archive away.
    std::uint32_t stickyError_ = kZipOk;
    std::uint64_t written_ = 0;
    bool closed_ = false;
    std::vector<Entry> entries_;
    // Made for the first deflated entry and reused for later ones.
    std::unique_ptr<vz::zip::Deflater> deflater_;
    // Checksum and length of the current source file, reset by addFile before each copy.
    std::uint32_t crc_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// The entry joins entries_ only in the last step. If reading the source fails midway, its partial
// bytes stay in the archive, but no directory record points to them and written_ counts them, so
// later offsets still hold.
std::uint32_t CZipWriter::addFile(const std::string& nameUtf8, const std::string& sourcePath) {
    if (stickyError_) return kZipEarlierFailed;
    if (closed_) return kZipAlreadyClosed;

    // Separators are swapped before the GBK conversion: a GBK trail byte may be 0x5C.
    std::string name = nameUtf8;
    std::replace(name.begin(), name.end(), '\\', '/');
    auto gbk = vz::tryUtf8ToGbk(name);
    if (name.empty() || !gbk) return kZipBadArgument;
    if (entries_.size() >= kMaxEntries) return kZipWriteFailed;

    Entry e;
    e.name = vz::cutGbk(*gbk, kNameCapacity);
    // Checked after the cut, which could leave a ".." at the end. GBK trail bytes
    // never take the values of '.', '/' or ':'.
    if (e.name.empty() || LeavesTheFolder(e.name)) return kZipBadArgument;
    // Judged by the uncut name, since the cut may have removed the extension.
    e.method = IsStoredExtension(name) ? 0 : 8;

    int src = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (src < 0) return kZipNoFile;
    struct stat st{};
    // Asked of the open descriptor rather than the path, so the file checked is the very one that
    // gets copied.
    if (::fstat(src, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(src);
        return kZipNoFile;
    }
    std::uint64_t expected = std::uint64_t(st.st_size);
    if (expected > kMaxOffset) {
        ::close(src);
        return kZipWriteFailed;
    }
    // The hidden bit follows the source file's own name, not its name in the archive.
    std::string_view bare(sourcePath);
    if (auto slash = bare.rfind('/'); slash != std::string_view::npos) bare.remove_prefix(slash + 1);
    e.externalAttributes = ExternalAttributes(st, bare, IsExecutableImage(src, expected));
    e.modified = std::uint32_t(st.st_mtime);
    e.accessed = std::uint32_t(st.st_atime);
    struct statx sx{};
    // The empty path with AT_EMPTY_PATH asks about src itself. Not every file system records a
    // birth time, and the mask tells whether this one did; otherwise the modification time stands
    // in.
    e.created = (::statx(src, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
                    ? std::uint32_t(sx.stx_btime.tv_sec)
                    : e.modified;
    e.dosTime = DosTimeStamp(st.st_mtime);

    // Provisional values: they hold the header's place until the copy has shown the real checksum
    // and sizes.
    e.flags = e.localFlags = kFlagSizesFollow;
    e.crc = 0;
    e.compressedSize = e.method == 8 ? 0 : std::uint32_t(expected);
    e.uncompressedSize = std::uint32_t(expected);
    e.localHeaderOffset = std::uint32_t(written_);

    auto header = LocalHeader(e);
    if (!put(header.data(), header.size())) {
        ::close(src);
        stickyError_ = kZipWriteFailed;
        return kZipWriteFailed;
    }

    crc_ = 0;
    bytesRead_ = 0;
    std::uint32_t copied = e.method == 0 ? copyStored(src, e) : copyDeflated(src, e);
    ::close(src);
    // A sticky error comes first, as the archive is then lost. A plain copy failure costs only
    // this entry.
    if (stickyError_) return stickyError_;
    if (copied != kZipOk) return copied;
    // Checked again after the copy: the source may have grown since fstat, and the archive as a
    // whole must also stay within 32-bit offsets.
    if (bytesRead_ > kMaxOffset || written_ > kMaxOffset) {
        stickyError_ = kZipWriteFailed;
        return kZipWriteFailed;
    }
    e.crc = crc_;
    e.uncompressedSize = std::uint32_t(bytesRead_);

    // The final header carries the sizes itself. A deflated entry goes from 2 + 8 = 10 to 2, a
    // stored one from 8 to 0.
    e.flags &= std::uint16_t(~kFlagSizesFollow);
    e.localFlags = e.flags;
    header = LocalHeader(e);
    if (::lseek(fd_, off_t(e.localHeaderOffset), SEEK_SET) < 0) {
        stickyError_ = kZipSeekFailed;
        return kZipSeekFailed;
    }
    // WriteAll and not put(): these bytes replace ones that written_ has already counted.
    bool rewritten = WriteAll(fd_, header.data(), header.size());
    // Back to the end before the rewrite's result is looked at, so that the next entry does not
    // land on top of this one.
    if (::lseek(fd_, off_t(written_), SEEK_SET) < 0) {
        stickyError_ = kZipSeekFailed;
        return kZipSeekFailed;
    }
    if (!rewritten) {
        stickyError_ = kZipWriteFailed;
        return kZipWriteFailed;
    }
    entries_.push_back(std::move(e));
    return kZipOk;
}

std::uint32_t CZipWriter::copyStored(int src, Entry& e) {
    for (;;) {
        long n = ReadSome(src, buffer_.data(), buffer_.size());
        // No sticky error here: the source failed, not the archive.
        if (n < 0) return kZipWriteFailed;
        if (n == 0) break;
        crc_ = vz::zip::Crc32(crc_, buffer_.data(), std::size_t(n));
        bytesRead_ += std::uint64_t(n);
        if (!put(buffer_.data(), std::size_t(n))) {
            stickyError_ = kZipWriteFailed;
            return kZipWriteFailed;
        }
    }
    // A file that changed size while it was copied no longer matches its header.
    e.compressedSize = std::uint32_t(bytesRead_);
    return kZipOk;
}

// The deflater pulls input through the first callback and pushes output through the second.
// Checksum and bytesRead_ cover the bytes before compression, written_ those after it.
std::uint32_t CZipWriter::copyDeflated(int src, Entry& e) {
    if (!deflater_) deflater_ = std::make_unique<vz::zip::Deflater>();
    bool readFailed = false, writeFailed = false;
    std::uint64_t before = written_;
    bool ok = deflater_->compress(
        [&](std::uint8_t* buf, std::size_t cap) {
            long n = ReadSome(src, buf, cap);
            if (n < 0) {
                readFailed = true;
                return -1L;
            }
            crc_ = vz::zip::Crc32(crc_, buf, std::size_t(n));
            bytesRead_ += std::uint64_t(n);
            return n;
        },
        [&](const std::uint8_t* data, std::size_t count) {
            if (!put(data, count)) writeFailed = true;
            return !writeFailed;
        });
    // Tested before `ok`, because only a failed write spoils the archive; a failed read leaves it
    // usable for further entries.
    if (writeFailed) {
        stickyError_ = kZipWriteFailed;
        return kZipWriteFailed;
    }
    if (!ok || readFailed) return kZipWriteFailed;
    // The growth of written_ during the compression is exactly the compressed length.
    e.compressedSize = std::uint32_t(written_ - before);
    e.flags = kFlagMaximum | kFlagSizesFollow;
    return kZipOk;
}

std::uint32_t CZipWriter::close() {
    if (closed_) return kZipOk;
    // Set before the work, so a close that failed is not tried again: a second call just returns
    // kZipOk.
    closed_ = true;
    deflater_.reset();
    // After a failed write the archive's bytes are not what its directory would say.
    if (stickyError_) {
        entries_.clear();
        discard();
        return kZipWriteFailed;
    }
    // The directory starts where the last entry's data ended. With "a.txt" stored at 10 bytes that
    // is 52 + 10 = 62; its central header takes 46 + 5 + 9 = 60, and the end record of 22 bytes
    // brings the archive to 144.
    std::uint64_t start = written_;
    bool failed = false;
    for (const Entry& e : entries_) {
        if (failed) continue;
        auto header = CentralHeader(e);
        if (!put(header.data(), header.size())) failed = true;
    }
    // Taken before the list is cleared, for the end record.
    std::size_t count = entries_.size();
    entries_.clear();
    std::uint32_t result = kZipOk;
    if (failed || written_ > kMaxOffset) {
        result = kZipWriteFailed;
    } else {
        Bytes w;
        vz::appendLe32(w, 0x06054B50);
        vz::appendLe16(w, 0);
        vz::appendLe16(w, 0);
        // Entries on this disk and entries in total, the same in an archive of one part.
        vz::appendLe16(w, std::uint32_t(count));
        vz::appendLe16(w, std::uint32_t(count));
        vz::appendLe32(w, std::uint32_t(written_ - start));
        vz::appendLe32(w, std::uint32_t(start));
        vz::appendLe16(w, 0);
        if (!put(w.data(), w.size())) result = kZipWriteFailed;
    }
    if (file_) {
        // Flushed to disk before it takes the name: a full disk may show only then.
        if (result == kZipOk && !file_->commit()) result = kZipWriteFailed;
        // Without a successful commit this also removes the temporary.
        file_.reset();
    } else {
        // Some devices and pipes cannot be synced and answer EINVAL or EROFS; that is no lost
        // data.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) result = kZipWriteFailed;
        if (::close(fd_) != 0) result = kZipWriteFailed;
    }
    fd_ = -1;
    return result;
}

namespace {

// A regular file (or none yet) is replaced whole at close. A device or a pipe
// cannot be replaced by a rename and holds no file to lose: it is written directly.
CZipWriter* OpenWriter(const std::string& archivePath) {
    struct stat st{};
    const bool exists = ::lstat(archivePath.c_str(), &st) == 0;
    // A path that ends in '/' has no file name to create.
    if (std::filesystem::path(archivePath).filename().empty() || (exists && S_ISDIR(st.st_mode))) return nullptr;
    // lstat does not follow links, so a link takes the AtomicFile way and is itself replaced.
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        const int fd = ::open(archivePath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd >= 0 ? new CZipWriter(fd) : nullptr;
    }
    auto file = std::make_unique<vz::AtomicFile>(archivePath);
    return file->ok() ? new CZipWriter(std::move(file)) : nullptr;
}

// Why a handle cannot be written through, or kZipOk.
std::uint32_t Refusal(const ZipHandle* handle) {
    if (!handle) return kZipBadArgument;
    if (handle->kind != kZipWriterKind || !handle->writer) return kZipNotWriter;
    return kZipOk;
}

}  // namespace

ZipHandle* ZipCreate(const std::string& archivePath) {
    CZipWriter* writer = OpenWriter(archivePath);
    if (!writer) {
        Remember(kZipNoFile);
        return nullptr;
    }
    auto* handle = new ZipHandle;
    handle->writer = writer;
    Remember(kZipOk);
    return handle;
}

std::uint32_t ZipAddFile(ZipHandle* handle, const std::string& nameInArchive, const std::string& sourcePath) {
    if (std::uint32_t refused = Refusal(handle)) return Remember(refused);
    return Remember(handle->writer->addFile(nameInArchive, sourcePath));
}

// The handle is freed even when closing fails, so it must not be used again after any result but a
// refusal.
std::uint32_t ZipClose(ZipHandle* handle) {
    if (std::uint32_t refused = Refusal(handle)) return Remember(refused);
    std::uint32_t result = handle->writer->close();
    delete handle->writer;
    delete handle;
    return Remember(result);
}

std::uint32_t ZipAbandon(ZipHandle* handle) {
    if (std::uint32_t refused = Refusal(handle)) return Remember(refused);
    // The writer was not closed, so its destructor drops the temporary.
    delete handle->writer;
    delete handle;
    return Remember(kZipOk);
}

// Leaves the last result alone, as it is a query and not an operation.
int ZipArchiveDescriptor(const ZipHandle* handle) {
    if (Refusal(handle)) return -1;
    return handle->writer->descriptor();
}

std::uint32_t ZipLastResult() { return g_lastResult; }
