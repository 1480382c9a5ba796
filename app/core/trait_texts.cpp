#include "app/core/trait_texts.h"

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace vz::app {

std::string replaceEvery(std::string text, const std::string& find, const std::string& replacement)
{
    if (find.empty())
        return text;
    for (std::size_t at = text.find(find); at != std::string::npos;
         at = text.find(find, at + replacement.size()))
        text.replace(at, find.size(), replacement);
    return text;
}

fs::path TraitTexts::filePath(const fs::path& programFolder, const std::string& fileBase)
{
    return resolveCaseInsensitive(programFolder, fs::path("帮助") / (fileBase + ".add"));
}

const Profile& TraitTexts::file(const std::string& fileBase)
{
    auto it = files_.find(fileBase);
    if (it == files_.end())
        it = files_.emplace(fileBase, Profile::load(filePath(programFolder_, fileBase))).first;
    return it->second;
}

std::string TraitTexts::text(const std::string& fileBase, const std::string& pattern, const std::string& finger)
{
    const Profile& ini = file(fileBase);
    std::string text = ini.value(finger, pattern);
    text = replaceEvery(text, "；", "；\r\n");
    text = replaceEvery(text, "。", "。\r\n");

    std::string find = ini.value("格式", "标识符1");
    std::string replacement = ini.value("格式", "替换1");
    if (find.empty() || replacement.empty())
        return text;
    find = replaceEvery(find, "\"", "");
    replacement = replaceEvery(replacement, "\"", "");
    replacement = replaceEvery(replacement, "回车", "\r\n");
    return replaceEvery(text, find, replacement);
}

} // namespace vz::app
