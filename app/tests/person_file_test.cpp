#include "app/core/person_file.h"
#include "app/tests/test_support.h"
#include "platform/text.h"

#include <gtest/gtest.h>

namespace vz::app {
namespace {

using testing::TempFolder;

PersonRecord sample()
{
    PersonRecord r;
    r[PersonKey::Name] = "张 三";
    r[PersonKey::Sex] = "男";
    r[PersonKey::Birthday] = "2015/3/7";
    r[PersonKey::Phone] = "13800138000";
    r[PersonKey::StudyStage] = "小学";
    r[PersonKey::Age] = "9";
    r[PersonKey::Address] = "北京市 海淀区";
    r[PersonKey::Remarks] = "左手食指有疤痕";
    r[PersonKey::CaptureDate] = "2024/1/2";
    r[PersonKey::ReportNumber] = "1234567890";
    r[PersonKey::School] = "实验小学";
    r[PersonKey::GraduationDate] = "2021/7/1";
    return r;
}

TEST(AppPersonFile, WrittenAsGbkInKeyOrderAndReadBack)
{
    TempFolder dir;
    const auto file = dir / kPersonFileName;
    const PersonRecord written = sample();
    ASSERT_TRUE(writePersonFile(file, written));

    const std::string text = testing::iconvFromGbk(file);
    EXPECT_NE(text.find("[学生信息]"), std::string::npos);
    EXPECT_NE(text.find("姓名=张 三"), std::string::npos);
    EXPECT_NE(text.find("地址=北京市 海淀区"), std::string::npos);
    EXPECT_NE(text.find("家长姓名=1234567890"), std::string::npos);
    // The save writes the keys in one fixed order.
    EXPECT_LT(text.find("姓名="), text.find("性别="));
    EXPECT_LT(text.find("日期="), text.find("国家="));
    EXPECT_LT(text.find("专业="), text.find("毕业时间="));
    // Not UTF-8 on disk.
    EXPECT_EQ(testing::readText(file).find("张"), std::string::npos);

    EXPECT_EQ(readPersonFile(file).values, written.values);
    EXPECT_EQ(readPersonName(file), "张 三");
}

TEST(AppPersonFile, LongValueIsKeptWhole)
{
    TempFolder dir;
    const auto file = dir / kPersonFileName;
    PersonRecord r = sample();
    std::string remark;
    for (int i = 0; i < 200; ++i)
        remark += "备注";  // 800 GBK bytes, far over the old 260-byte read
    r[PersonKey::Remarks] = remark;
    ASSERT_TRUE(writePersonFile(file, r));
    EXPECT_EQ(readPersonFile(file)[PersonKey::Remarks], remark);
}

TEST(AppPersonFile, LineBreakIsRefusedAndFileLeftAsItWas)
{
    TempFolder dir;
    const auto file = dir / kPersonFileName;
    ASSERT_TRUE(writePersonFile(file, sample()));
    const std::string before = testing::readText(file);

    for (const char* remark : {"第一行\n姓名=假", "a\rb", "\r\n"}) {
        PersonRecord r = sample();
        r[PersonKey::Remarks] = remark;
        EXPECT_EQ(unwritableValue(r), PersonKey::Remarks);
        std::string error;
        EXPECT_FALSE(writePersonFile(file, r, &error));
        EXPECT_EQ(error, "备注");
        EXPECT_EQ(testing::readText(file), before);
    }
}

TEST(AppPersonFile, CharacterWithoutAGbkFormIsRefused)
{
    TempFolder dir;
    PersonRecord r = sample();
    r[PersonKey::Name] = "张\U0001F600";
    EXPECT_EQ(unwritableValue(r), PersonKey::Name);
    EXPECT_FALSE(writePersonFile(dir / kPersonFileName, r));
    EXPECT_FALSE(std::filesystem::exists(dir / kPersonFileName));
}

TEST(AppPersonFile, OtherKeysOfTheFileSurviveASave)
{
    TempFolder dir;
    const auto file = dir / kPersonFileName;
    ASSERT_TRUE(writePersonFile(file, sample()));
    std::string text = testing::readText(file) + utf8ToGbk("代理ID=A77\r\n");
    testing::writeText(file, text);
    ASSERT_TRUE(writePersonFile(file, sample()));
    EXPECT_NE(testing::iconvFromGbk(file).find("代理ID=A77"), std::string::npos);
}

TEST(AppPersonFile, MissingFileReadsEmpty)
{
    TempFolder dir;
    EXPECT_EQ(readPersonFile(dir / "none.txt").values, PersonRecord{}.values);
}

TEST(AppPersonFile, AgeIsStoredAsItsDecimalValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"}, {"012", "12"}, {"7岁", "7"}, {"abc", "0"}, {"", "0"}, {" 5", "5"}, {"-3", "-3"}};
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(ageValue(typed), stored) << typed;
}

} // namespace
} // namespace vz::app
