#include "app/core/person_file.h"

#include "platform/profile.h"
#include "platform/text.h"

#include <cstdlib>

namespace vz::app {

const char* personKeyName(PersonKey key)
{
    static constexpr std::array<const char*, kPersonKeyCount> names{
        "姓名", "性别", "生日", "电话", "学习阶段", "年龄", "地址", "备注", "日期", "国家",
        "省份", "县市", "介绍人", "代理人", "家长姓名", "联系人", "学校", "学历", "专业", "毕业时间"};
    return names[static_cast<std::size_t>(key)];
}

PersonRecord readPersonFile(const std::filesystem::path& file)
{
    const Profile ini = Profile::load(file);
    PersonRecord record;
    for (std::size_t i = 0; i < kPersonKeyCount; ++i)
        record.values[i] = ini.value(kPersonSection, personKeyName(static_cast<PersonKey>(i)));
    return record;
}

std::string readPersonName(const std::filesystem::path& file)
{
    return profileString(file, kPersonSection, personKeyName(PersonKey::Name));
}

std::optional<PersonKey> unwritableValue(const PersonRecord& record)
{
    for (std::size_t i = 0; i < kPersonKeyCount; ++i) {
        const std::string& value = record.values[i];
        if (value.find_first_of("\r\n") != std::string::npos || !tryUtf8ToGbk(value))
            return static_cast<PersonKey>(i);
    }
    return std::nullopt;
}

bool writePersonFile(const std::filesystem::path& file, const PersonRecord& record,
                     std::string* error)
{
    if (const auto bad = unwritableValue(record)) {
        if (error)
            *error = personKeyName(*bad);
        return false;
    }
    Profile ini = Profile::load(file);
    for (std::size_t i = 0; i < kPersonKeyCount; ++i)
        if (!ini.setValue(kPersonSection, personKeyName(static_cast<PersonKey>(i)),
                          record.values[i], error))
            return false;
    return ini.save(file, error);
}

std::string ageValue(const std::string& text)
{
    return std::to_string(std::atoi(text.c_str()));
}

} // namespace vz::app
