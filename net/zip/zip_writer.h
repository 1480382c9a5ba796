// Zip archive writer: local headers, central directory and end record of the
// PKWARE format, each entry stored or deflated. Names in the archive are GBK.
#pragma once

#include <cstdint>
#include <string>

class CZipWriter;

// Result codes of the three operations; 0 is success.
enum ZipResult : std::uint32_t {
    kZipOk = 0x0,
    kZipNoFile = 0x200,        // a file cannot be opened or created
    kZipWriteFailed = 0x400,   // writing, copying or compressing failed
    kZipBadArgument = 0x10000, // no handle; empty, unencodable or escaping name
    kZipEarlierFailed = 0x40000,
    kZipAlreadyClosed = 0x50000,
    kZipNotWriter = 0x80000,
    kZipSeekFailed = 0x2000000,
};

constexpr std::int32_t kZipWriterKind = 2;

// What ZipCreate hands out; any kind other than 2 is refused as a wrong handle.
struct ZipHandle {
    std::int32_t kind = kZipWriterKind;
    CZipWriter* writer = nullptr;
};

// Starts the archive; nullptr on failure (last result 0x200). Until ZipClose
// succeeds the bytes go to a temporary beside it and a file already at the path
// stays as it was, whatever happens to the process.
ZipHandle* ZipCreate(const std::string& archivePath);
// Adds one file under `nameInArchive` (UTF-8; stored as GBK with '/' separators).
// A name with a ".." part, a leading separator or a drive is refused.
std::uint32_t ZipAddFile(ZipHandle* handle, const std::string& nameInArchive,
                         const std::string& sourcePath);
// Writes the central directory and the end record, flushes the archive to disk
// and gives it its name, and frees the handle (unless the handle was refused).
// After a failed write nothing takes the name.
std::uint32_t ZipClose(ZipHandle* handle);
// Frees the handle without giving the archive its name: the path keeps what it held.
std::uint32_t ZipAbandon(ZipHandle* handle);
// The descriptor of the file being written (the temporary), -1 for a bad handle.
int ZipArchiveDescriptor(const ZipHandle* handle);
// Result of the last of the three operations in this process.
std::uint32_t ZipLastResult();
