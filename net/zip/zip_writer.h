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

// Creates (or truncates) the archive; nullptr on failure (last result 0x200).
ZipHandle* ZipCreate(const std::string& archivePath);
// Adds one file under `nameInArchive` (UTF-8; stored as GBK with '/' separators).
// A name with a ".." part, a leading separator or a drive is refused.
std::uint32_t ZipAddFile(ZipHandle* handle, const std::string& nameInArchive,
                         const std::string& sourcePath);
// Writes the central directory and the end record, closes the file and frees
// the handle (unless the handle was refused).
std::uint32_t ZipClose(ZipHandle* handle);
// Result of the last of the three operations in this process.
std::uint32_t ZipLastResult();
