#include "app/core/record_naming.h"

#include <gtest/gtest.h>

namespace vz::app {
namespace {

struct NameCase {
    const char* typed;
    const char* folder;  // nullptr: refused
};

class AppFolderNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(AppFolderNameTest, PersonNameBecomesSafeFolderName)
{
    const auto& c = GetParam();
    const auto name = savedFolderName("202401020001", c.typed);
    if (!c.folder) {
        EXPECT_FALSE(name) << c.typed;
    } else {
        ASSERT_TRUE(name) << c.typed;
        EXPECT_EQ(*name, c.folder);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, AppFolderNameTest,
    ::testing::Values(NameCase{"张 三", "202401020001 张三"}, NameCase{"  李四  ", "202401020001 李四"},
                      NameCase{"", "202401020001"}, NameCase{"   ", "202401020001"},
                      NameCase{"../../etc", "202401020001 ....etc"},
                      NameCase{"a/b\\c", "202401020001 abc"}, NameCase{"王\n五\t", "202401020001 王五"},
                      NameCase{"..", nullptr}, NameCase{".", nullptr}, NameCase{" . . ", nullptr},
                      NameCase{"/..\x01", nullptr}, NameCase{"...", "202401020001 ..."}));

TEST(AppFolderName, RenamedFolderKeepsItsRecordNumber)
{
    EXPECT_EQ(savedFolderName("202401020007 张三", "李 四"), "202401020007 李四");
    EXPECT_EQ(savedFolderName("202401020007 张三", ""), "202401020007");
}

TEST(AppRecordNumber, DateAndSerial)
{
    EXPECT_EQ(recordNumber({2024, 1, 2}, 1), "202401020001");
    EXPECT_EQ(recordNumber({2024, 12, 31}, 123), "202412310123");
}

TEST(AppRecordNumber, SerialCountsOnlyForTheDay)
{
    const Day day{2024, 1, 2};
    EXPECT_EQ(serialOnDay("202401020003 张三", day), 3);
    EXPECT_EQ(serialOnDay("202401020012", day), 12);
    EXPECT_EQ(serialOnDay("202401010009", day), std::nullopt);
    EXPECT_EQ(serialOnDay("2024010200x1", day), 0);
    EXPECT_EQ(serialOnDay("20240102", day), 0);
}

} // namespace
} // namespace vz::app
