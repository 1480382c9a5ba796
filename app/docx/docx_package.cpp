#include "app/docx/docx_package.h"

#include "net/zip/zip_writer.h"
#include "platform/scoped_folder.h"

#include <zip.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace vz::docx {
namespace {

// Report templates are a few hundred kilobytes; these only stop a hostile archive.
constexpr std::uint64_t kMaxPartBytes = 64u << 20;
constexpr std::uint64_t kMaxPackageBytes = 256u << 20;
constexpr std::int64_t kMaxParts = 10000;

constexpr std::array<unsigned char, 8> kCompoundFileMagic{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

void setDetail(std::string* detail, std::string text)
{
    if (detail)
        *detail = std::move(text);
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

bool writeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

std::string packageErrorText(PackageError error)
{
    switch (error) {
    case PackageError::None: return {};
    case PackageError::Missing: return "文件不存在";
    case PackageError::Unreadable: return "文件无法读取";
    case PackageError::OldBinaryFormat:
        return "文件是旧的 Word 97-2003 二进制格式(.doc)，请另存为 Word 文档(.docx)格式";
    case PackageError::NotAPackage: return "文件不是 Word 文档(.docx)格式或已损坏";
    case PackageError::TooLarge: return "文件过大";
    case PackageError::NoMainDocument: return "文件中没有文档正文(word/document.xml)";
    case PackageError::WriteFailed: return "文件无法写入";
    }
    return {};
}

PackageError DocxPackage::probe(const fs::path& file)
{
    std::error_code ec;
    if (!fs::exists(file, ec))
        return PackageError::Missing;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return PackageError::Unreadable;
    std::array<unsigned char, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.gcount() == static_cast<std::streamsize>(head.size()) && head == kCompoundFileMagic)
        return PackageError::OldBinaryFormat;
    if (in.gcount() < 4 || head[0] != 'P' || head[1] != 'K' || head[2] != 3 || head[3] != 4)
        return PackageError::NotAPackage;
    return PackageError::None;
}

std::optional<DocxPackage> DocxPackage::open(const fs::path& file, PackageError* error, std::string* detail)
{
    auto fail = [&](PackageError e, std::string text = {}) -> std::optional<DocxPackage> {
        if (error)
            *error = e;
        setDetail(detail, std::move(text));
        return std::nullopt;
    };
    if (const PackageError kind = probe(file); kind != PackageError::None)
        return fail(kind);

    int code = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        std::string text = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return fail(PackageError::NotAPackage, text);
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > kMaxParts)
        return fail(PackageError::TooLarge);

    DocxPackage package;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            return fail(PackageError::NotAPackage, zip_strerror(archive.get()));
        const std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue;   // a folder entry holds nothing
        if (st.size > kMaxPartBytes || total + st.size > kMaxPackageBytes)
            return fail(PackageError::TooLarge, name);
        total += st.size;
        std::unique_ptr<zip_file_t, EntryCloser> entry(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!entry)
            return fail(PackageError::NotAPackage, name + ": " + zip_strerror(archive.get()));
        PackagePart part{name, std::string(static_cast<std::size_t>(st.size), '\0')};
        // The stored size is checked against what the entry really yields: one byte
        // more is read so that a longer entry is noticed too.
        std::string extra(1, '\0');
        const zip_int64_t n = part.bytes.empty() ? 0 : zip_fread(entry.get(), part.bytes.data(), part.bytes.size());
        const zip_int64_t more = zip_fread(entry.get(), extra.data(), 1);
        if (n != static_cast<zip_int64_t>(part.bytes.size()) || more != 0)
            return fail(PackageError::NotAPackage, name + ": " + zip_file_strerror(entry.get()));
        package.parts_.push_back(std::move(part));
    }
    if (!package.part(kMainDocumentPart))
        return fail(PackageError::NoMainDocument);
    if (error)
        *error = PackageError::None;
    return package;
}

const std::string* DocxPackage::part(const std::string& name) const
{
    for (const PackagePart& p : parts_)
        if (p.name == name)
            return &p.bytes;
    return nullptr;
}

void DocxPackage::setPart(const std::string& name, std::string bytes)
{
    for (PackagePart& p : parts_)
        if (p.name == name) {
            p.bytes = std::move(bytes);
            return;
        }
    parts_.push_back({name, std::move(bytes)});
}

bool DocxPackage::save(const fs::path& file, std::string* detail) const
{
    // A private folder for the parts while the archive is written from files.
    ScopedFolder staging(fs::temp_directory_path(), "vidazo-docx-");
    if (staging.path().empty()) {
        setDetail(detail, std::string("temporary folder: ") + std::strerror(errno));
        return false;
    }
    // The writer keeps the bytes beside `file` and gives them its name only when
    // the whole archive is on disk; an abandoned archive leaves `file` as it was.
    ZipHandle* zip = ZipCreate(file.string());
    if (!zip) {
        setDetail(detail, "cannot create " + file.string());
        return false;
    }
    auto abandon = [&](std::string text) {
        ZipAbandon(zip);
        setDetail(detail, std::move(text));
        return false;
    };
    std::error_code ec;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const fs::path source = staging.path() / std::to_string(i);
        if (!writeFile(source, parts_[i].bytes))
            return abandon("cannot stage " + parts_[i].name + ": " + std::strerror(errno));
        const std::uint32_t added = ZipAddFile(zip, parts_[i].name, source.string());
        fs::remove(source, ec);
        if (added != kZipOk)
            return abandon("zip error " + std::to_string(added) + " at " + parts_[i].name);
    }
    if (const std::uint32_t closed = ZipClose(zip); closed != kZipOk) {
        setDetail(detail, "zip error " + std::to_string(closed) + " writing " + file.string());
        return false;
    }
    return true;
}

} // namespace vz::docx
