#include "net/tests/record_fixture.h"
#include "net/zip/zip_writer.h"
#include "platform/text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

using vz::nettest::RandomBytes;
using vz::nettest::ReadFile;
using vz::nettest::TempFolder;
using vz::nettest::WriteFile;

std::uint32_t U32(const std::string& d, std::size_t at) {
    return std::uint32_t(std::uint8_t(d[at])) | std::uint32_t(std::uint8_t(d[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(d[at + 2])) << 16 | std::uint32_t(std::uint8_t(d[at + 3])) << 24;
}
std::uint16_t U16(const std::string& d, std::size_t at) {
    return std::uint16_t(std::uint8_t(d[at]) | std::uint8_t(d[at + 1]) << 8);
}

// One entry as the central directory and its local header describe it.
struct ParsedEntry {
    std::uint16_t madeBy, needed, flags, method, localNeeded, localFlags, localMethod;
    std::uint32_t dosTime, crc, compressed, size, attributes, offset;
    std::uint32_t localDosTime, localCrc, localCompressed, localSize;
    std::string name, localName, extra, localExtra, data;
};

struct ParsedArchive {
    std::uint16_t entries = 0;
    std::uint32_t directorySize = 0, directoryOffset = 0;
    std::vector<ParsedEntry> list;
};

// Reads the end record (which must close the file), then every central header.
ParsedArchive Parse(const std::string& d) {
    ParsedArchive a;
    EXPECT_GE(d.size(), 22u);
    std::size_t end = d.size() - 22;
    EXPECT_EQ(U32(d, end), 0x06054B50u);
    EXPECT_EQ(U16(d, end + 4), 0);
    EXPECT_EQ(U16(d, end + 6), 0);
    a.entries = U16(d, end + 8);
    EXPECT_EQ(U16(d, end + 10), a.entries);
    a.directorySize = U32(d, end + 12);
    a.directoryOffset = U32(d, end + 16);
    EXPECT_EQ(U16(d, end + 20), 0);
    EXPECT_EQ(a.directoryOffset + a.directorySize, end);
    std::size_t at = a.directoryOffset;
    for (int i = 0; i < a.entries; ++i) {
        ParsedEntry e{};
        EXPECT_EQ(U32(d, at), 0x02014B50u);
        e.madeBy = U16(d, at + 4);
        e.needed = U16(d, at + 6);
        e.flags = U16(d, at + 8);
        e.method = U16(d, at + 10);
        e.dosTime = U32(d, at + 12);
        e.crc = U32(d, at + 16);
        e.compressed = U32(d, at + 20);
        e.size = U32(d, at + 24);
        std::uint16_t n = U16(d, at + 28), x = U16(d, at + 30);
        EXPECT_EQ(U16(d, at + 32), 0);  // comment
        EXPECT_EQ(U16(d, at + 34), 0);  // disk
        EXPECT_EQ(U16(d, at + 36), 0);  // internal attributes
        e.attributes = U32(d, at + 38);
        e.offset = U32(d, at + 42);
        e.name = d.substr(at + 46, n);
        e.extra = d.substr(at + 46 + n, x);
        at += 46 + n + x;

        std::size_t l = e.offset;
        EXPECT_EQ(U32(d, l), 0x04034B50u);
        e.localNeeded = U16(d, l + 4);
        e.localFlags = U16(d, l + 6);
        e.localMethod = U16(d, l + 8);
        e.localDosTime = U32(d, l + 10);
        e.localCrc = U32(d, l + 14);
        e.localCompressed = U32(d, l + 18);
        e.localSize = U32(d, l + 22);
        std::uint16_t ln = U16(d, l + 26), lx = U16(d, l + 28);
        e.localName = d.substr(l + 30, ln);
        e.localExtra = d.substr(l + 30 + ln, lx);
        e.data = d.substr(l + 30 + ln + lx, e.compressed);
        a.list.push_back(e);
    }
    EXPECT_EQ(at, a.directoryOffset + a.directorySize);
    return a;
}

std::string Inflate(const std::string& stream, std::size_t size) {
    std::string out(size + 16, '\0');
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int rc = inflate(&z, Z_FINISH);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

std::string Content(const ParsedEntry& e) { return e.method == 8 ? Inflate(e.data, e.size) : e.data; }

void SetTimes(const std::string& path, std::time_t access, std::time_t modify) {
    struct timespec ts[2] = {{access, 0}, {modify, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

std::string Archive(const TempFolder& dir,
                    const std::vector<std::pair<std::string, std::string>>& namesAndSources) {
    std::string path = dir.file("out.zip");
    ZipHandle* zip = ZipCreate(path);
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, source] : namesAndSources) EXPECT_EQ(ZipAddFile(zip, name, source), kZipOk) << name;
    EXPECT_EQ(ZipClose(zip), kZipOk);
    return ReadFile(path);
}

// 2023-05-17 13:45:58 UTC, and an access time one day later.
constexpr std::time_t kModified = 1684331158;
constexpr std::time_t kAccessed = kModified + 86400;
constexpr std::uint32_t kDosStamp = ((2023 - 1980) * 512 + 5 * 32 + 17) << 16 | (13 * 2048 + 45 * 32 + 29);

TEST(NetZip, HeadersAreByteExact) {
    TempFolder dir;
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 17) + "\r\n";
    WriteFile(dir.file("a.txt"), text);
    WriteFile(dir.file("b.zip"), "already packed");
    for (const char* f : {"a.txt", "b.zip"}) SetTimes(dir.file(f), kAccessed, kModified);

    std::string bytes = Archive(dir, {{"a.txt", dir.file("a.txt")}, {"b.zip", dir.file("b.zip")}});
    ParsedArchive a = Parse(bytes);
    ASSERT_EQ(a.entries, 2);

    const ParsedEntry& deflated = a.list[0];
    const ParsedEntry& stored = a.list[1];
    EXPECT_EQ(deflated.offset, 0u);
    EXPECT_EQ(stored.offset, 30 + 5 + 17 + deflated.compressed);
    for (const ParsedEntry* e : {&deflated, &stored}) {
        EXPECT_EQ(e->madeBy, 0x0B17);
        EXPECT_EQ(e->needed, 20);
        EXPECT_EQ(e->localNeeded, 20);
        EXPECT_EQ(e->dosTime, kDosStamp);
        EXPECT_EQ(e->localDosTime, kDosStamp);
        EXPECT_EQ(e->localFlags, e->flags);
        EXPECT_EQ(e->localMethod, e->method);
        EXPECT_EQ(e->localCrc, e->crc);
        EXPECT_EQ(e->localCompressed, e->compressed);
        EXPECT_EQ(e->localSize, e->size);
        EXPECT_EQ(e->localName, e->name);
        EXPECT_EQ(e->attributes, 0x81800020u);  // regular file, owner read and write, archive
        // Extended timestamps: tag 0x5455, size 13 (local, three times) or 5 (central).
        std::string local = e->localExtra, central = e->extra;
        ASSERT_EQ(local.size(), 17u);
        ASSERT_EQ(central.size(), 9u);
        EXPECT_EQ(U16(local, 0), 0x5455);
        EXPECT_EQ(U16(local, 2), 13);
        EXPECT_EQ(local[4], 7);
        EXPECT_EQ(U32(local, 5), std::uint32_t(kModified));
        EXPECT_EQ(U32(local, 9), std::uint32_t(kAccessed));
        EXPECT_EQ(U16(central, 0), 0x5455);
        EXPECT_EQ(U16(central, 2), 5);
        EXPECT_EQ(central[4], 7);
        EXPECT_EQ(U32(central, 5), std::uint32_t(kModified));
    }
    EXPECT_EQ(deflated.name, "a.txt");
    EXPECT_EQ(deflated.method, 8);
    EXPECT_EQ(deflated.flags, 2);  // maximum compression, no data descriptor
    EXPECT_EQ(deflated.size, text.size());
    EXPECT_LT(deflated.compressed, text.size() / 4);
    EXPECT_EQ(deflated.crc, crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
    EXPECT_EQ(Content(deflated), text);
    EXPECT_EQ(stored.method, 0);
    EXPECT_EQ(stored.flags, 0);
    EXPECT_EQ(stored.compressed, stored.size);
    EXPECT_EQ(stored.data, "already packed");
    // Nothing between the data and the next header: no data descriptor.
    EXPECT_EQ(U32(bytes, stored.offset + 30 + 5 + 17 + stored.compressed), 0x02014B50u);
}

TEST(NetZip, EmptyArchiveIsTheEndRecordAlone) {
    TempFolder dir;
    std::string bytes = Archive(dir, {});
    EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(NetZip, MethodFollowsTheLastExtension) {
    TempFolder dir;
    WriteFile(dir.file("src"), std::string(1000, 'x'));
    struct Case {
        const char* name;
        int method;
    } const cases[] = {{"a.ZIP", 0}, {"b.Gz", 0}, {"c.tar.gz", 0}, {"d.tgz", 0}, {"e.Z", 0},
                       {"f.zoo", 0}, {"g.arc", 0}, {"h.lzh", 0}, {"i.arj", 0}, {"noext", 8},
                       {"j.z", 0},   {"k.gz.txt", 8}, {"l.bmp", 8}, {"m.zipx", 8}};
    std::vector<std::pair<std::string, std::string>> adds;
    for (const auto& c : cases) adds.emplace_back(c.name, dir.file("src"));
    ParsedArchive a = Parse(Archive(dir, adds));
    ASSERT_EQ(a.list.size(), std::size(cases));
    for (std::size_t i = 0; i < a.list.size(); ++i) {
        EXPECT_EQ(a.list[i].method, cases[i].method) << cases[i].name;
        EXPECT_EQ(Content(a.list[i]), std::string(1000, 'x')) << cases[i].name;
    }
}

TEST(NetZip, EmptySourceIsAnEmptyFixedBlock) {
    TempFolder dir;
    WriteFile(dir.file("empty"), "");
    ParsedArchive a = Parse(Archive(dir, {{"empty", dir.file("empty")}}));
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].method, 8);
    EXPECT_EQ(a.list[0].crc, 0u);
    EXPECT_EQ(a.list[0].size, 0u);
    EXPECT_EQ(a.list[0].compressed, 2u);
    EXPECT_EQ(a.list[0].data, std::string("\x03\x00", 2));
}

TEST(NetZip, NamesAreGbkWithForwardSlashes) {
    TempFolder dir;
    WriteFile(dir.file("src"), "data");
    std::string longName;
    for (int i = 0; i < 130; ++i) longName += "指";  // 260 GBK bytes
    ParsedArchive a = Parse(Archive(dir, {{"sub\\基本信息.txt", dir.file("src")},
                                          // 0x5C is this character's second GBK byte
                                          {"乗.bmp", dir.file("src")},
                                          {longName, dir.file("src")}}));
    ASSERT_EQ(a.list.size(), 3u);
    EXPECT_EQ(a.list[0].name, vz::utf8ToGbk("sub/基本信息.txt"));
    EXPECT_EQ(a.list[0].localName, a.list[0].name);
    EXPECT_EQ(a.list[1].name, std::string("\x81\x5c.bmp"));
    EXPECT_EQ(a.list[2].name.size(), 258u);  // cut to 259 bytes without splitting a character
    EXPECT_EQ(vz::gbkToUtf8(a.list[2].name), longName.substr(0, 129 * 3));
}

TEST(NetZip, AttributesShowReadOnlyHiddenAndExecutableImages) {
    TempFolder dir;
    std::string pe(200, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[60] = 100;
    pe.replace(100, 4, std::string("PE\0\0", 4));
    std::string farHeader = pe;
    farHeader[60] = char(160);  // 160 + 52 passes the end of the file
    farHeader.replace(160, 4, std::string("PE\0\0", 4));
    struct Case {
        const char* file;
        std::string content;
        mode_t mode;
        std::uint32_t attributes;
    } const cases[] = {
        {"plain.txt", "text", 0644, 0x81800020u},
        {"ro.txt", "text", 0444, 0x81000021u},
        {".hidden", "text", 0644, 0x81800022u},
        {"tool.exe", pe, 0644, 0x81C00020u},
        {"notpe.exe", farHeader, 0644, 0x81800020u},
        {"mz.txt", "MZ too short", 0644, 0x81800020u},
    };
    std::vector<std::pair<std::string, std::string>> adds;
    for (const auto& c : cases) {
        WriteFile(dir.file(c.file), c.content);
        ASSERT_EQ(::chmod(dir.file(c.file).c_str(), c.mode), 0);
        adds.emplace_back(c.file, dir.file(c.file));
    }
    ParsedArchive a = Parse(Archive(dir, adds));
    ASSERT_EQ(a.list.size(), std::size(cases));
    for (std::size_t i = 0; i < a.list.size(); ++i)
        EXPECT_EQ(a.list[i].attributes, cases[i].attributes) << cases[i].file;
}

// An entry must unpack inside the unpacker's folder, however the name was spelt.
TEST(NetZip, NamesThatLeaveTheFolderAreRefused) {
    TempFolder dir;
    WriteFile(dir.file("src"), "data");
    std::string path = dir.file("out.zip");
    ZipHandle* zip = ZipCreate(path);
    ASSERT_NE(zip, nullptr);
    std::string cutToDots(256, 'a');
    cutToDots += "/..x";  // the 259-byte cut leaves "aaa.../.."
    const char* const refused[] = {"../evil.txt", "..\\..\\..\\tmp\\evil.txt", "\\abs.txt", "/abs.txt",
                                   "C:\\x.txt", "c:x.txt", "a/../b.txt", "a\\..", "..", "sub/../../x"};
    for (const char* name : refused) EXPECT_EQ(ZipAddFile(zip, name, dir.file("src")), kZipBadArgument) << name;
    EXPECT_EQ(ZipAddFile(zip, cutToDots, dir.file("src")), kZipBadArgument);
    const char* const accepted[] = {"a..b.txt", "..a", "a/b.txt", "sub\\c.txt", "1:2.txt", "x/.../y"};
    for (const char* name : accepted) EXPECT_EQ(ZipAddFile(zip, name, dir.file("src")), kZipOk) << name;
    EXPECT_EQ(ZipClose(zip), kZipOk);

    ParsedArchive a = Parse(ReadFile(path));
    std::vector<std::string> names;
    for (const auto& e : a.list) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a..b.txt", "..a", "a/b.txt", "sub/c.txt", "1:2.txt", "x/.../y"}));
}

TEST(NetZip, BadCallsAreRefusedAndRemembered) {
    TempFolder dir;
    WriteFile(dir.file("src"), "data");
    ::mkdir(dir.file("folder").c_str(), 0755);
    std::string path = dir.file("out.zip");
    ZipHandle* zip = ZipCreate(path);
    ASSERT_NE(zip, nullptr);

    EXPECT_EQ(ZipAddFile(nullptr, "a", dir.file("src")), kZipBadArgument);
    EXPECT_EQ(ZipClose(nullptr), kZipBadArgument);
    EXPECT_EQ(ZipLastResult(), kZipBadArgument);
    ZipHandle wrong{1, zip->writer};
    EXPECT_EQ(ZipAddFile(&wrong, "a", dir.file("src")), kZipNotWriter);
    EXPECT_EQ(ZipClose(&wrong), kZipNotWriter);
    EXPECT_EQ(ReadFile(path).size(), 0u);  // nothing written
    EXPECT_EQ(ZipAddFile(zip, "", dir.file("src")), kZipBadArgument);
    EXPECT_EQ(ZipAddFile(zip, "ไทย.txt", dir.file("src")), kZipBadArgument);  // no GBK form
    // A missing source or a folder adds nothing and leaves the archive usable.
    EXPECT_EQ(ZipAddFile(zip, "missing", dir.file("missing")), kZipNoFile);
    EXPECT_EQ(ZipLastResult(), kZipNoFile);
    EXPECT_EQ(ZipAddFile(zip, "folder", dir.file("folder")), kZipNoFile);
    EXPECT_EQ(ZipAddFile(zip, "src", dir.file("src")), kZipOk);
    EXPECT_EQ(ZipLastResult(), kZipOk);
    EXPECT_EQ(ZipClose(zip), kZipOk);

    ParsedArchive a = Parse(ReadFile(path));
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(a.list[0].name, "src");
    EXPECT_EQ(a.list[0].offset, 0u);

    EXPECT_EQ(ZipCreate(dir.file("no/such/folder.zip")), nullptr);
    EXPECT_EQ(ZipLastResult(), kZipNoFile);
}

// /dev/full accepts the open and fails every write, as a full disk does.
TEST(NetZip, WriteFailureIsStickyAndFailsTheClose) {
    TempFolder dir;
    WriteFile(dir.file("src"), std::string(5000, 'q'));
    ZipHandle* zip = ZipCreate("/dev/full");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddFile(zip, "src", dir.file("src")), kZipWriteFailed);
    EXPECT_EQ(ZipAddFile(zip, "src", dir.file("src")), kZipEarlierFailed);
    EXPECT_EQ(ZipClose(zip), kZipWriteFailed);
    struct stat st{};
    ASSERT_EQ(::lstat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "a device is written, never replaced";
}

// The path keeps what it held until the archive is closed whole; an abandoned
// archive leaves it so, and no temporary behind.
TEST(NetZip, TheArchiveTakesItsNameOnlyWhenClosed) {
    TempFolder dir;
    WriteFile(dir.file("src"), "data");
    const std::string path = dir.file("out.zip");
    const std::vector<std::string> onlyTheFiles = {"out.zip", "src"};
    WriteFile(path, "old");

    ZipHandle* zip = ZipCreate(path);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddFile(zip, "src", dir.file("src")), kZipOk);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(vz::test::entryNames(dir.path()).size(), 3u) << "the archive is written beside its target";
    EXPECT_EQ(ZipAbandon(zip), kZipOk);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(vz::test::entryNames(dir.path()), onlyTheFiles);

    zip = ZipCreate(path);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipAddFile(zip, "src", dir.file("src")), kZipOk);
    EXPECT_EQ(ZipClose(zip), kZipOk);
    ParsedArchive a = Parse(ReadFile(path));
    ASSERT_EQ(a.list.size(), 1u);
    EXPECT_EQ(Content(a.list[0]), "data");
    EXPECT_EQ(vz::test::entryNames(dir.path()), onlyTheFiles);

    EXPECT_EQ(ZipAbandon(nullptr), kZipBadArgument);
    // A folder in the way can be neither written nor replaced.
    ::mkdir(dir.file("folder.zip").c_str(), 0755);
    EXPECT_EQ(ZipCreate(dir.file("folder.zip")), nullptr);
    EXPECT_EQ(ZipLastResult(), kZipNoFile);
    EXPECT_EQ(vz::test::entryNames(dir.path()), (std::vector<std::string>{"folder.zip", "out.zip", "src"}));
}

// A file-size limit fails writes the way a full disk does, even for root. The
// close that follows keeps the old archive and removes the temporary.
TEST(NetZip, CloseAfterAFailedWriteKeepsTheOldArchive) {
    TempFolder dir;
    WriteFile(dir.file("src"), RandomBytes(300000, 8));
    const std::string path = dir.file("out.zip");
    WriteFile(path, "old");
    struct rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ZipHandle* zip = ZipCreate(path);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::uint32_t added = ZipAddFile(zip, "src", dir.file("src"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(added, kZipWriteFailed);

    EXPECT_EQ(ZipClose(zip), kZipWriteFailed);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(vz::test::entryNames(dir.path()), (std::vector<std::string>{"out.zip", "src"}));
}

TEST(NetZip, ManyEntriesAcrossReusedDeflateState) {
    TempFolder dir;
    std::mt19937 rng(3);
    std::vector<std::pair<std::string, std::string>> adds;
    std::vector<std::string> contents;
    for (int i = 0; i < 40; ++i) {
        std::string c;
        std::size_t n = rng() % 70000;
        for (std::size_t k = 0; k < n; ++k) c.push_back(char('a' + rng() % (i % 5 + 2)));
        contents.push_back(c);
        WriteFile(dir.file("f" + std::to_string(i)), c);
        adds.emplace_back("f" + std::to_string(i), dir.file("f" + std::to_string(i)));
    }
    ParsedArchive a = Parse(Archive(dir, adds));
    ASSERT_EQ(a.list.size(), contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i) EXPECT_TRUE(Content(a.list[i]) == contents[i]) << i;
}

}  // namespace
