// The person file "基本信息.txt" of a record: one ini section of texts, GBK on disk.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace vz::app {

inline constexpr const char* kPersonFileName = "基本信息.txt";
inline constexpr const char* kPersonSection = "学生信息";

// Every key, in the order the save writes them.
enum class PersonKey {
    Name, Sex, Birthday, Phone, StudyStage, Age, Address, Remarks, CaptureDate,
    Country, Province, City, Introducer, Agent, ReportNumber, Contact, School, Degree,
    Major, GraduationDate, Count
};
inline constexpr std::size_t kPersonKeyCount = static_cast<std::size_t>(PersonKey::Count);

// The key text of each PersonKey ("姓名", ...). The report number is stored under
// "家长姓名", which is also the parent's name field.
const char* personKeyName(PersonKey key);

struct PersonRecord {
    std::array<std::string, kPersonKeyCount> values;

    std::string& operator[](PersonKey key) { return values[static_cast<std::size_t>(key)]; }
    const std::string& operator[](PersonKey key) const
    {
        return values[static_cast<std::size_t>(key)];
    }
};

// Reads every key; a missing file or key reads as empty. Values are read whole.
PersonRecord readPersonFile(const std::filesystem::path& file);
// Only the name, for the record list.
std::string readPersonName(const std::filesystem::path& file);

// The first key whose value the file cannot hold (a line break, or a character
// without a GBK form); nullopt when all can be written.
std::optional<PersonKey> unwritableValue(const PersonRecord& record);

// Writes all keys in their order, keeping other keys of the file. False (and the
// file unchanged) when a value cannot be written or the file cannot be saved.
bool writePersonFile(const std::filesystem::path& file, const PersonRecord& record,
                     std::string* error = nullptr);

// The age as the decimal value of its text: leading digits with an optional sign,
// "0" when the text holds no number.
std::string ageValue(const std::string& text);

} // namespace vz::app
