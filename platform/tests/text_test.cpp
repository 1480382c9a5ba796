#include "platform/text.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

struct ConversionCase {
    const char* name;
    std::string gbk;
    std::string utf8;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class GbkConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(GbkConversion, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8);
    EXPECT_EQ(utf8ToGbk(c.utf8), c.gbk);
    EXPECT_EQ(tryGbkToUtf8(c.gbk), c.utf8);
    EXPECT_EQ(tryUtf8ToGbk(c.utf8), c.gbk);
}

INSTANTIATE_TEST_SUITE_P(PlatformText, GbkConversion,
    ::testing::Values(
        ConversionCase{"Empty", "", ""},
        ConversionCase{"Ascii", "IP=127.0.0.1", "IP=127.0.0.1"},
        ConversionCase{"Chinese", "\xD6\xD0\xCE\xC4", "中文"},
        ConversionCase{"SettingsFileName", "\xB2\xCE\xCA\xFD.ini", "参数.ini"},
        ConversionCase{"EuroAt0x80", "\x80", "€"},
        ConversionCase{"TrailByteLooksLikeAscii", "\x81\x40\x81\x61", "丂乤"},
        ConversionCase{"Mixed", "a\xD6\xD0" "b", "a中b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformText, BadGbkBecomesReplacementCharacterPerByte) {
    EXPECT_EQ(gbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    // A lead byte at the very end has no trail byte.
    EXPECT_EQ(gbkToUtf8("a\xD6"), "a\xEF\xBF\xBD");
    EXPECT_EQ(tryGbkToUtf8("a\xFF"), std::nullopt);
}

TEST(PlatformText, Utf8WithoutGbkFormBecomesQuestionMark) {
    EXPECT_EQ(utf8ToGbk("a😀b"), "a?b");
    EXPECT_EQ(utf8ToGbk("a\xC3" "b"), "a?b");  // a lead byte without its continuation
    EXPECT_EQ(tryUtf8ToGbk("😀"), std::nullopt);
}

// Every double-byte GBK character that decodes must encode back to the same
// two bytes; stored files depend on it.
TEST(PlatformText, EveryGbkCharacterRoundTrips) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            auto utf8 = tryGbkToUtf8(gbk);
            if (!utf8)
                continue;
            ++checked;
            ASSERT_EQ(utf8ToGbk(*utf8), gbk) << std::hex << lead << " " << trail;
        }
    }
    EXPECT_GT(checked, 21000);
}

struct CutCase {
    const char* name;
    std::string gbk;
    size_t capacity;
    std::string expected;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class GbkCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(GbkCut, KeepsAtMostCapacityMinusOneBytesAndWholeCharacters) {
    const auto& c = GetParam();
    EXPECT_EQ(cutGbk(c.gbk, c.capacity), c.expected);
}

INSTANTIATE_TEST_SUITE_P(PlatformText, GbkCut,
    ::testing::Values(
        CutCase{"NineCharsCapacityEight", "123456789", 8, "1234567"},
        CutCase{"FitsExactly", "1234567", 8, "1234567"},
        CutCase{"CapacityZero", "abc", 0, ""},
        CutCase{"CapacityOne", "abc", 1, ""},
        CutCase{"DoubleByteNotSplit", "\xD6\xD0\xCE\xC4", 4, "\xD6\xD0"},
        CutCase{"DoubleByteFits", "\xD6\xD0\xCE\xC4", 5, "\xD6\xD0\xCE\xC4"},
        CutCase{"AsciiThenDoubleByte", "a\xD6\xD0", 3, "a"},
        CutCase{"TrailByteLooksLikeAscii", "\x81\x41" "b", 2, ""},
        CutCase{"LoneLeadByteAtEnd", "ab\xD6", 10, "ab\xD6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformText, CutsUtf8ByTheSizeOfItsGbkForm) {
    EXPECT_EQ(cutUtf8ForGbkCapacity("中文abc", 4), "中");
    EXPECT_EQ(cutUtf8ForGbkCapacity("中文abc", 5), "中文");
    EXPECT_EQ(cutUtf8ForGbkCapacity("中文abc", 8), "中文abc");
    EXPECT_EQ(cutUtf8ForGbkCapacity("123456789", 8), "1234567");
    EXPECT_EQ(cutUtf8ForGbkCapacity("€€", 2), "€");  // one GBK byte each
    EXPECT_EQ(cutUtf8ForGbkCapacity("abc", 0), "");
    EXPECT_EQ(gbkLength("中文a€"), 6u);
}

} // namespace
} // namespace vz
