// How a record folder is named: the creation date and a four-digit serial, then
// a blank and the person's name once one has been saved.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vz::app {

inline constexpr std::size_t kRecordNumberLength = 12;

struct Day {
    int year = 0, month = 0, day = 0;
};

// "%d%02d%02d" of the day.
std::string dayStamp(const Day& day);
// "%d%02d%02d%04d": the record number of a new record.
std::string recordNumber(const Day& day, int serial);
// The first twelve characters of a folder name.
std::string recordNumberOf(std::string_view folderName);

// The serial of a folder created on `day` (the four characters after the date,
// read as a decimal number); nullopt for a folder of another day.
std::optional<int> serialOnDay(std::string_view folderName, const Day& day);

// The person's name as it may stand in a folder name: blanks, path separators
// and control characters removed. nullopt when what is left is "." or "..",
// which would name a folder other than the record's own.
std::optional<std::string> folderSafeName(std::string_view personName);

// The folder name after a save: the record number, and a blank and the safe
// name when there is one. nullopt when the name is refused.
std::optional<std::string> savedFolderName(std::string_view currentFolderName,
                                           std::string_view personName);

} // namespace vz::app
