#include "app/core/record_naming.h"

#include <cstdio>

namespace vz::app {

std::string dayStamp(const Day& day)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d%02d%02d", day.year, day.month, day.day);
    return text;
}

std::string recordNumber(const Day& day, int serial)
{
    char text[48];
    std::snprintf(text, sizeof text, "%s%04d", dayStamp(day).c_str(), serial);
    return text;
}

std::string recordNumberOf(std::string_view folderName)
{
    return std::string(folderName.substr(0, kRecordNumberLength));
}

std::optional<int> serialOnDay(std::string_view folderName, const Day& day)
{
    const std::string stamp = dayStamp(day);
    if (folderName.substr(0, stamp.size()) != stamp)
        return std::nullopt;
    // Leading digits of the four characters, as the decimal conversion reads them.
    int serial = 0;
    for (char c : folderName.substr(stamp.size(), 4)) {
        if (c < '0' || c > '9')
            break;
        serial = serial * 10 + (c - '0');
    }
    return serial;
}

std::optional<std::string> folderSafeName(std::string_view personName)
{
    std::string safe;
    safe.reserve(personName.size());
    for (char c : personName) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            continue;
        safe.push_back(c);
    }
    if (safe == "." || safe == "..")
        return std::nullopt;
    return safe;
}

std::optional<std::string> savedFolderName(std::string_view currentFolderName,
                                           std::string_view personName)
{
    const auto safe = folderSafeName(personName);
    if (!safe)
        return std::nullopt;
    std::string name = recordNumberOf(currentFolderName);
    if (!safe->empty())
        name += " " + *safe;
    return name;
}

} // namespace vz::app
