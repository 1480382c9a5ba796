// The trait texts of the report, looked up in the ini files "<name>.add" of the
// program's help folder: section = finger name, key = pattern name. Each file is
// read once.
#pragma once

#include "platform/profile.h"

#include <filesystem>
#include <map>
#include <string>

namespace vz::app {

inline constexpr const char* kTraitFile = "精神特质";
inline constexpr const char* kAdviceFile = "精神特质个性建议";

class TraitTexts {
public:
    explicit TraitTexts(std::filesystem::path programFolder) : programFolder_(std::move(programFolder)) {}

    static std::filesystem::path filePath(const std::filesystem::path& programFolder, const std::string& fileBase);

    // The text, read whole, with a line break (CR LF) after every "；" and "。" and the
    // file's own replacement rule of section "格式" applied. Empty when the file,
    // section or key is missing.
    std::string text(const std::string& fileBase, const std::string& pattern, const std::string& finger);

private:
    const Profile& file(const std::string& fileBase);

    std::filesystem::path programFolder_;
    std::map<std::string, Profile> files_;
};

// Every occurrence of `find` in `text` replaced by `replacement`, scanning on after
// each inserted text (so a replacement that holds `find` is not replaced again).
std::string replaceEvery(std::string text, const std::string& find, const std::string& replacement);

} // namespace vz::app
