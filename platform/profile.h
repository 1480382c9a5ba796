// Ini files read and written the way the Windows profile calls do it.
// The file on disk is GBK; every name and value crossing this API is UTF-8.
// Section and key names match without regard to the case of ASCII letters.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

inline constexpr std::size_t kNoCapacity = std::numeric_limits<std::size_t>::max();

// One parsed ini file kept in memory: load once, read many keys, write back.
// Lines that are not touched are written back byte for byte, in their order.
class Profile {
public:
    Profile() = default;

    // A missing or unreadable file loads as empty (reads give the defaults).
    static Profile load(const std::filesystem::path& file);
    // Parses GBK text already in memory.
    static Profile parse(std::string_view gbkText);

    // The value of section/key, or `def` when either is missing. Surrounding
    // blanks and one pair of enclosing double quotes are removed. The result
    // is cut so that its GBK form takes at most capacity - 1 bytes.
    std::string value(std::string_view section, std::string_view key,
                      std::string_view def = {}, std::size_t capacity = kNoCapacity) const;
    // GetPrivateProfileInt: leading decimal (or 0x hex) number with an optional
    // sign; 0 when the value holds no number; `def` when the key is missing.
    int intValue(std::string_view section, std::string_view key, int def) const;
    bool contains(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;

    // Names as they appear in the file, in file order (first spelling wins).
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    // Sets a value: replaces the key's line, or adds it at the end of its section,
    // or adds the section at the end of the file. Refused (false, `error` set,
    // nothing changed) when a name or the value holds CR or LF, a key is empty,
    // holds '=' or starts with '[' or ';', a section holds ']', or a text has
    // no GBK form. Writes from one process are serialised; the file functions
    // below re-read the file for every call.
    bool setValue(std::string_view section, std::string_view key, std::string_view value,
                  std::string* error = nullptr);
    // Removing what is not there succeeds.
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

    // The file text, GBK, with the line ending the file used (CRLF for a new one).
    std::string text() const;
    // Atomic: written to a temporary file beside `file`, synced, then renamed
    // over it, so a crash leaves the old file or the new one, never half of one.
    bool save(const std::filesystem::path& file, std::string* error = nullptr) const;

private:
    struct Line {
        std::string raw;      // GBK bytes without the line ending
        int kind = 0;         // 0 other, 1 section header, 2 key=value
        std::string name;     // GBK section or key name, trimmed
        std::string folded;   // `name` with ASCII letters lower-cased (trail bytes untouched)
    };
    std::vector<Line> lines_;
    std::string eol_ = "\r\n";
    bool finalEol_ = true;

};

// The Windows calls, one file access each. `file` is the full path.
std::string profileString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view def = {},
                          std::size_t capacity = kNoCapacity);
int profileInt(const std::filesystem::path& file, std::string_view section,
               std::string_view key, int def);
// Creates the file and the section when missing; keeps every other line.
bool writeProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value,
                        std::string* error = nullptr);
bool deleteProfileKey(const std::filesystem::path& file, std::string_view section,
                      std::string_view key, std::string* error = nullptr);
bool deleteProfileSection(const std::filesystem::path& file, std::string_view section,
                          std::string* error = nullptr);
std::vector<std::string> profileSections(const std::filesystem::path& file);
std::vector<std::string> profileKeys(const std::filesystem::path& file, std::string_view section);

} // namespace vz
