#include "platform/profile.h"

#include "platform/testing/temp_env.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace vz {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// The settings file of a station, as the Windows program leaves it: GBK, CRLF.
const std::string kSettings =
    "; station settings\r\n"
    "[\xB2\xCE\xCA\xFD]\r\n"                      // [参数]
    "IP=192.168.1.20\r\n"
    "\xB6\xCB\xBF\xDA=8080\r\n"                    // 端口=8080
    "\r\n"
    "[\xC5\xE4\xD6\xC3]\r\n"                       // [配置]
    "\xB5\xB5\xB0\xB8\xC4\xBF\xC2\xBC=D:\\data\r\n"  // 档案目录=D:\data
    "\xD6\xB8\xCE\xC6\xD2\xC7=3\r\n";              // 指纹仪=3

class PlatformProfile : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name = "settings.ini") const { return folder_ / name; }
    TempFolder folder_;
};

TEST_F(PlatformProfile, MissingFileOrKeyGivesTheDefault) {
    const auto missing = file("absent.ini");
    EXPECT_EQ(profileString(missing, "参数", "IP", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(profileInt(missing, "参数", "端口", 80), 80);
    EXPECT_FALSE(std::filesystem::exists(missing));

    writeBytes(file(), kSettings);
    EXPECT_EQ(profileString(file(), "参数", "IP_Check", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(profileString(file(), "邮箱", "m_Smtp", "smtp.example.com"), "smtp.example.com");
    EXPECT_EQ(profileInt(file(), "参数", "PORT_Check", 443), 443);
    // Trailing blanks of a default go, as with the Windows call.
    EXPECT_EQ(profileString(file(), "x", "y", "abc  "), "abc");
    // A present key wins over the default.
    EXPECT_EQ(profileString(file(), "参数", "IP", "127.0.0.1"), "192.168.1.20");
    EXPECT_EQ(profileInt(file(), "参数", "端口", 80), 8080);
    EXPECT_EQ(profileString(file(), "配置", "档案目录"), "D:\\data");
}

struct CapacityCase {
    const char* name;
    std::string fileValue;  // GBK
    size_t capacity;
    std::string expected;   // UTF-8
};
void PrintTo(const CapacityCase& c, std::ostream* os) { *os << c.name; }

class PlatformProfileCapacity : public PlatformProfile, public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(PlatformProfileCapacity, CutsTheValueInGbkBytes) {
    const auto& c = GetParam();
    writeBytes(file(), "[s]\r\nk=" + c.fileValue + "\r\n");
    EXPECT_EQ(profileString(file(), "s", "k", "", c.capacity), c.expected);
}

INSTANTIATE_TEST_SUITE_P(PlatformProfile, PlatformProfileCapacity,
    ::testing::Values(
        CapacityCase{"NineCharactersCapacityEight", "123456789", 8, "1234567"},
        CapacityCase{"CapacityNine", "123456789", 9, "12345678"},
        CapacityCase{"CapacityTen", "123456789", 10, "123456789"},
        CapacityCase{"CapacityOne", "123456789", 1, ""},
        CapacityCase{"NoCapacity", "123456789", kNoCapacity, "123456789"},
        CapacityCase{"ChineseNotSplit", "\xD6\xD0\xCE\xC4\xD7\xD6", 6, "中文"},   // 中文字
        CapacityCase{"ChineseFits", "\xD6\xD0\xCE\xC4\xD7\xD6", 7, "中文字"},
        CapacityCase{"QuotesGoBeforeTheCut", "\"123456789\"", 8, "1234567"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformProfile, DefaultIsCutToCapacityToo) {
    EXPECT_EQ(profileString(file("absent.ini"), "s", "k", "127.0.0.1", 8), "127.0.0");
    EXPECT_EQ(profileString(file("absent.ini"), "s", "k", "中文字", 6), "中文");
}

struct ReadCase {
    const char* name;
    std::string text;  // GBK file content
    std::string section, key, expected;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class PlatformProfileRead : public PlatformProfile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PlatformProfileRead, FindsTheValue) {
    const auto& c = GetParam();
    writeBytes(file(), c.text);
    EXPECT_EQ(profileString(file(), c.section, c.key, "<default>"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(PlatformProfile, PlatformProfileRead,
    ::testing::Values(
        ReadCase{"BlanksAroundNamesAndValue", "[ s ]\n  key  =  v a l  \n", "s", "key", "v a l"},
        ReadCase{"DoubleQuotesRemoved", "[s]\nk=\"  a b  \"\n", "s", "k", "  a b  "},
        ReadCase{"SingleQuotesRemoved", "[s]\nk='x'\n", "s", "k", "x"},
        ReadCase{"UnpairedQuoteKept", "[s]\nk=\"x\n", "s", "k", "\"x"},
        ReadCase{"EqualsInValue", "[s]\nk=a=b\n", "s", "k", "a=b"},
        ReadCase{"EmptyValue", "[s]\nk=\n", "s", "k", ""},
        ReadCase{"KeyWithoutEquals", "[s]\nk\n", "s", "k", ""},
        ReadCase{"CommentIsNoKey", "[s]\n;k=1\n", "s", "k", "<default>"},
        ReadCase{"FirstDuplicateWins", "[s]\nk=1\nk=2\n", "s", "k", "1"},
        ReadCase{"KeyOfOtherSectionNotFound", "[a]\nk=1\n[b]\nj=2\n", "b", "k", "<default>"},
        ReadCase{"KeyBeforeAnySectionNotFound", "k=1\n[s]\n", "s", "k", "<default>"},
        ReadCase{"SectionCaseIgnored", "[Options]\nCLOSE_PHOTO_HELP=1\n", "OPTIONS", "close_photo_help", "1"},
        ReadCase{"CrLfFile", "[s]\r\nk=v\r\n", "s", "k", "v"},
        ReadCase{"NoFinalLineBreak", "[s]\r\nk=v", "s", "k", "v"},
        ReadCase{"ChineseSectionAndKey", kSettings, "配置", "指纹仪", "3"},
        ReadCase{"ChineseKeyAsciiCaseIgnored", "[\xC5\xE4\xD6\xC3]\r\n\xD6\xB8\xCE\xC6\xD2\xC7" "Ab=5\r\n", "配置",
                 "指纹仪aB", "5"},
        ReadCase{"ChineseSectionAsciiCaseIgnored", "[Mail\xD3\xCA\xCF\xE4]\r\nm_Port=25\r\n", "MAIL邮箱",
                 "M_PORT", "25"},
        // 0x81 0x41 and 0x81 0x61 are two different characters whose trail
        // bytes happen to be 'A' and 'a': case folding must not join them.
        ReadCase{"TrailBytesAreNotFolded", "[s]\n\x81\x41=1\n", "s", "乤", "<default>"},
        ReadCase{"TrailBytesMatchThemselves", "[s]\n\x81\x61=1\n", "s", "乤", "1"},
        ReadCase{"ValueBytesConverted", "[s]\nk=\xD5\xC5\xC8\xFD \x80\n", "s", "k", "张三 €"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformProfile, IntegersLikeTheWindowsCall) {
    writeBytes(file(), "[n]\na=42\nb= -7\nc=0x1F\nd=12abc\ne=abc\nf=\ng=+3\nh=4294967295\n");
    const std::vector<std::pair<const char*, int>> cases = {
        {"a", 42}, {"b", -7}, {"c", 31}, {"d", 12}, {"e", 0}, {"f", 0}, {"g", 3}, {"h", -1}, {"missing", 99}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(profileInt(file(), "n", key, 99), expected) << key;
}

// What iconv makes of the file: the independent check of what we wrote.
std::string iconvToUtf8(const std::filesystem::path& file) {
    std::string cmd = "iconv -f CP936 -t UTF-8 '" + file.string() + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return "<popen failed>";
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    return ::pclose(p) == 0 ? out : "<iconv failed>";
}

TEST_F(PlatformProfile, GbkValueSurvivesWriteAndReadByteForByte) {
    const std::string value = "张三 家长：李四（电话 010-1234）€";
    const std::string gbk = "\xD5\xC5\xC8\xFD \xBC\xD2\xB3\xA4\xA3\xBA\xC0\xEE\xCB\xC4\xA3\xA8\xB5\xE7\xBB\xB0 010-1234\xA3\xA9\x80";
    ASSERT_TRUE(writeProfileString(file(), "基本信息", "姓名", value));

    EXPECT_EQ(readBytes(file()), "[\xBB\xF9\xB1\xBE\xD0\xC5\xCF\xA2]\r\n\xD0\xD5\xC3\xFB=" + gbk + "\r\n");
    EXPECT_EQ(iconvToUtf8(file()), "[基本信息]\r\n姓名=" + value + "\r\n");
    EXPECT_EQ(profileString(file(), "基本信息", "姓名"), value);
}

struct WriteCase {
    const char* name;
    std::string before;  // GBK file content; "<none>" for no file
    std::string section, key, value;
    std::string after;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class PlatformProfileWrite : public PlatformProfile, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PlatformProfileWrite, ChangesOnlyItsLine) {
    const auto& c = GetParam();
    if (c.before != "<none>")
        writeBytes(file(), c.before);
    std::string error;
    ASSERT_TRUE(writeProfileString(file(), c.section, c.key, c.value, &error)) << error;
    EXPECT_EQ(readBytes(file()), c.after);
}

INSTANTIATE_TEST_SUITE_P(PlatformProfile, PlatformProfileWrite,
    ::testing::Values(
        WriteCase{"CreatesFile", "<none>", "s", "k", "v", "[s]\r\nk=v\r\n"},
        WriteCase{"ReplacesValueInPlace", kSettings, "参数", "IP", "10.0.0.1",
                  "; station settings\r\n[\xB2\xCE\xCA\xFD]\r\nIP=10.0.0.1\r\n\xB6\xCB\xBF\xDA=8080\r\n\r\n"
                  "[\xC5\xE4\xD6\xC3]\r\n\xB5\xB5\xB0\xB8\xC4\xBF\xC2\xBC=D:\\data\r\n\xD6\xB8\xCE\xC6\xD2\xC7=3\r\n"},
        WriteCase{"NewKeyBeforeBlankLineOfItsSection", kSettings, "参数", "IP_Check", "1.2.3.4",
                  "; station settings\r\n[\xB2\xCE\xCA\xFD]\r\nIP=192.168.1.20\r\n\xB6\xCB\xBF\xDA=8080\r\n"
                  "IP_Check=1.2.3.4\r\n\r\n"
                  "[\xC5\xE4\xD6\xC3]\r\n\xB5\xB5\xB0\xB8\xC4\xBF\xC2\xBC=D:\\data\r\n\xD6\xB8\xCE\xC6\xD2\xC7=3\r\n"},
        WriteCase{"NewSectionAtTheEnd", kSettings, "OPTIONS", "CLOSE_PHOTO_HELP", "1",
                  kSettings + "[OPTIONS]\r\nCLOSE_PHOTO_HELP=1\r\n"},
        WriteCase{"MatchKeepsTheFileSpelling", "[Options]\r\nClose_Photo_Help=0\r\n", "OPTIONS",
                  "CLOSE_PHOTO_HELP", "1", "[Options]\r\nClose_Photo_Help=1\r\n"},
        WriteCase{"KeepsLfLineEnds", "[a]\nx=1\n[b]\ny=2\n", "a", "z", "3", "[a]\nx=1\nz=3\n[b]\ny=2\n"},
        WriteCase{"NoFinalLineBreakKept", "[a]\nx=1", "a", "x", "2", "[a]\nx=2"},
        WriteCase{"UnknownBytesOfOtherLinesKept", "[a]\nbad=\xFF\xFE\x81\nx=1\n", "a", "x", "2",
                  "[a]\nbad=\xFF\xFE\x81\nx=2\n"},
        WriteCase{"EmptyValue", "[a]\nx=1\n", "a", "x", "", "[a]\nx=\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformProfile, RefusedWritesChangeNothing) {
    writeBytes(file(), kSettings);
    const std::vector<std::tuple<std::string, std::string, std::string>> refused = {
        {"参数", "IP", "1.2.3.4\r\n[x]"}, {"参数", "IP", "a\nb"}, {"参数", "IP", "a\rb"},
        {"参数", "I\nP", "v"},           {"参\r数", "IP", "v"},   {"参数", "", "v"},
        {"参数", "a=b", "v"},            {"a]b", "k", "v"},       {"参数", "IP", "😀"},
    };
    for (const auto& [section, key, value] : refused) {
        std::string error;
        EXPECT_FALSE(writeProfileString(file(), section, key, value, &error)) << value;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(readBytes(file()), kSettings);
    }
    EXPECT_FALSE(writeProfileString(file("new.ini"), "s", "k", "a\nb"));
    EXPECT_FALSE(std::filesystem::exists(file("new.ini")));
}

TEST_F(PlatformProfile, DeletesKeysAndSections) {
    writeBytes(file(), "[a]\nx=1\ny=2\n; note\n[B]\nz=3\n[c]\nw=4\n");
    ASSERT_TRUE(deleteProfileKey(file(), "a", "X"));
    EXPECT_EQ(readBytes(file()), "[a]\ny=2\n; note\n[B]\nz=3\n[c]\nw=4\n");
    ASSERT_TRUE(deleteProfileSection(file(), "b"));
    EXPECT_EQ(readBytes(file()), "[a]\ny=2\n; note\n[c]\nw=4\n");
    // What is not there is already deleted.
    EXPECT_TRUE(deleteProfileKey(file(), "a", "nothing"));
    EXPECT_TRUE(deleteProfileSection(file(), "nothing"));
    EXPECT_TRUE(deleteProfileKey(file("absent.ini"), "a", "x"));
    EXPECT_FALSE(std::filesystem::exists(file("absent.ini")));
    EXPECT_EQ(readBytes(file()), "[a]\ny=2\n; note\n[c]\nw=4\n");
}

TEST_F(PlatformProfile, ListsSectionsAndKeysInFileOrder) {
    writeBytes(file(), kSettings + "[Extra]\r\nb=1\r\na=2\r\nB=3\r\n[extra]\r\nc=4\r\n");
    EXPECT_EQ(profileSections(file()), (std::vector<std::string>{"参数", "配置", "Extra"}));
    EXPECT_EQ(profileKeys(file(), "参数"), (std::vector<std::string>{"IP", "端口"}));
    EXPECT_EQ(profileKeys(file(), "EXTRA"), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(profileKeys(file(), "none").empty());
}

TEST_F(PlatformProfile, WriteIsAtomicAndKeepsModeAndLinks) {
    writeBytes(file(), kSettings);
    ::chmod(file().c_str(), 0640);
    std::filesystem::create_symlink(file(), file("link.ini"));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(writeProfileString(file("link.ini"), "s", "k" + std::to_string(i), "v"));

    EXPECT_TRUE(std::filesystem::is_symlink(file("link.ini")));
    EXPECT_EQ(profileString(file(), "s", "k19"), "v");
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing but the file and the link: no temporary left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

TEST_F(PlatformProfile, WriteIntoMissingFolderFailsCleanly) {
    std::string error;
    EXPECT_FALSE(writeProfileString(folder_ / "no/such/folder.ini", "s", "k", "v", &error));
    EXPECT_NE(error.find("folder.ini"), std::string::npos);
}

TEST_F(PlatformProfile, InMemoryProfileReadsManyAndSavesOnce) {
    writeBytes(file(), kSettings);
    Profile p = Profile::load(file());
    EXPECT_EQ(p.value("参数", "ip"), "192.168.1.20");
    EXPECT_TRUE(p.hasSection("配置"));
    EXPECT_FALSE(p.contains("配置", "IP"));
    ASSERT_TRUE(p.setValue("配置", "指纹仪", "5"));
    EXPECT_EQ(readBytes(file()), kSettings);  // not written until saved
    ASSERT_TRUE(p.save(file()));
    EXPECT_EQ(profileInt(file(), "配置", "指纹仪", 0), 5);
}

} // namespace
} // namespace vz
