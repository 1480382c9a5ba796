// An OOXML package (a .docx file): its parts read whole into memory in their
// archive order, changed there, and written out as a new package that replaces
// the target only once it is complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vz::docx {

enum class PackageError {
    None,
    Missing,           // no such file
    Unreadable,        // cannot be opened or read
    OldBinaryFormat,   // a compound file: the binary word-processor format (.doc)
    NotAPackage,       // not a zip archive, or a damaged one
    TooLarge,          // a part or the whole beyond what a report template needs
    NoMainDocument,    // no "word/document.xml"
    WriteFailed,
};

// A sentence (Chinese, as the program shows it) naming what went wrong.
std::string packageErrorText(PackageError error);

struct PackagePart {
    std::string name;   // "word/document.xml"
    std::string bytes;
};

class DocxPackage {
public:
    // Reads every part. On failure nullopt and `error` says why.
    static std::optional<DocxPackage> open(const std::filesystem::path& file, PackageError* error,
                                           std::string* detail = nullptr);
    // What a file holds, from its first bytes, without reading it whole.
    static PackageError probe(const std::filesystem::path& file);

    // nullptr when the package has no such part.
    const std::string* part(const std::string& name) const;
    // Replaces a part, or adds it at the end.
    void setPart(const std::string& name, std::string bytes);
    const std::vector<PackagePart>& parts() const { return parts_; }

    // Writes the package; `file` takes it only once it is whole and on disk. On
    // failure `file` is as it was and no temporary file remains.
    bool save(const std::filesystem::path& file, std::string* detail = nullptr) const;

private:
    std::vector<PackagePart> parts_;
};

inline constexpr const char* kMainDocumentPart = "word/document.xml";

} // namespace vz::docx
