/*
 * Checks how trait texts are looked up and reformatted, and how they reach the boxes of a finished
 * report. The first tests write small GBK trait files and read one text per pattern and finger.
 * The later ones give ReportMaker four pattern numbers, ask it for single box replacements, then
 * build a whole document and parse it again.
 */
#include "app/core/report_maker.h"
#include "app/docx/docx_package.h"
#include "app/docx/text_boxes.h"
#include "app/docx/xml_part.h"
#include "app/tests/report_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace vz::app;
using namespace vz::app::testing;

namespace {

struct TraitTextsTest : ::testing::Test {
    TempFolder program;

    void traitFile(const std::string& text) { writeGbkText(program / "帮助" / "精神特质.add", text); }
    std::string text(const std::string& pattern, const std::string& finger = "左手拇指")
    {
        return TraitTexts(program.path()).text(kTraitFile, pattern, finger);
    }
};

} // namespace

TEST_F(TraitTextsTest, LineBreaksFollowEveryChineseSemicolonAndFullStop)
{
    traitFile("[左手拇指]\n靶心斗=专注；有主见。做事有始有终。\n[右手拇指]\n靶心斗=另一只手\n");
    EXPECT_EQ(text("靶心斗"), "专注；\r\n有主见。\r\n做事有始有终。\r\n");
    EXPECT_EQ(text("靶心斗", "右手拇指"), "另一只手");
    // An unknown pattern, finger or file gives an empty text, not an error.
    EXPECT_EQ(text("螺旋斗"), "");
    EXPECT_EQ(text("靶心斗", "左手食指"), "");
    EXPECT_EQ(TraitTexts(program.path()).text("没有这个文件", "靶心斗", "左手拇指"), "");
}

TEST_F(TraitTextsTest, TheFilesOwnRuleReplacesWithoutRescanningWhatItInserted)
{
    // The rule pairs go into the [格式] section. Surrounding quotes are dropped and 回车 stands for a
    // line break, so 甲||乙 becomes 甲, CR LF, 乙. Replacing 斗 by 斗斗 would never end if inserted text
    // were searched again.
    const struct {
        const char* rule;
        const char* value;
        const char* expected;
    } cases[] = {
        {"标识符1=\"||\"\n替换1=\"回车\"", "甲||乙", "甲\r\n乙"},
        {"标识符1=a\"b\n替换1=\"\"", "xabx", "xabx"},                // an empty replacement: no rule
        {"标识符1=斗\n替换1=斗斗", "斗A斗", "斗斗A斗斗"},            // each found once, not again
        {"标识符1=\"\"\"\"\n替换1=X", "甲\"乙", "甲\"乙"},               // nothing left to find
    };
    for (const auto& c : cases) {
        traitFile(std::string("[左手拇指]\n靶心斗=") + c.value + "\n[格式]\n" + c.rule + "\n");
        EXPECT_EQ(text("靶心斗"), c.expected) << c.rule;
    }
}

TEST_F(TraitTextsTest, LongTextsAreReadWhole)
{
    std::string value;
    // The phrase is 15 bytes of UTF-8, so the loop stops at 30000 bytes after 2000 rounds.
    while (value.size() < 30000)
        value += "很长的文字";
    traitFile("[左手拇指]\n靶心斗=" + value + "\n");
    EXPECT_EQ(text("靶心斗"), value);
}

TEST(ReportMaker, EachBoxGetsTheTextOfTheFirstMarkerItBeginsWith)
{
    TempFolder program;
    writeGbkText(program / "帮助" / "精神特质.add", "[右手拇指]\n双斗=特质文字\n[左手拇指]\n靶心斗=拇指特质\n");
    writeGbkText(program / "帮助" / "精神特质个性建议.add",
                 "[右手拇指]\n双斗=建议文字\n[左手拇指]\n靶心斗=拇指建议\n");
    // Finger 0 has pattern 1 (靶心斗) and finger 2 has pattern 4 (双斗), the two with texts above.
    ReportMaker maker({program.path(), "李四", {1, 2, 4, 3}});
    // This also begins with the shorter marker #精神特质0, so the longer one must be tried first.
    EXPECT_EQ(maker.boxReplacement("#精神特质0的个性建议\r"), "拇指建议");
    EXPECT_EQ(maker.boxReplacement("#精神特质0\r"), "拇指特质");
    EXPECT_EQ(maker.boxReplacement("#精神特质2的个性建议\r"), "建议文字");
    EXPECT_EQ(maker.boxReplacement("#精神特质2\r"), "特质文字");
    EXPECT_EQ(maker.boxReplacement("#精神特质2 其他\r"), "特质文字");
    // An empty text is still a replacement; nullopt below means no marker was found.
    EXPECT_EQ(maker.boxReplacement("#精神特质1的个性建议\r"), "");   // no text for that finger
    EXPECT_EQ(maker.boxReplacement("姓名：\r"), "李四");
    EXPECT_EQ(maker.boxReplacement("说明\r"), std::nullopt);
    EXPECT_EQ(maker.boxReplacement("#精神特质\r"), std::nullopt);
}

TEST(ReportMaker, FillsEveryPlaceholderAndMarkedBoxOfTheSampleTemplate)
{
    TempFolder program;
    copyShippedReportData(program.path());
    ReportMaker maker({program.path(), "王五", {1, 2, 11, 14}});
    ASSERT_EQ(maker.checkTemplate(), std::nullopt);
    ASSERT_TRUE(maker.make(program / "out.docx", nullptr));

    vz::docx::PackageError error;
    auto package = vz::docx::DocxPackage::open(program / "out.docx", &error);
    ASSERT_TRUE(package);
    pugi::xml_document document;
    ASSERT_TRUE(vz::docx::parseXmlPart(*package->part(vz::docx::kMainDocumentPart), document));
    std::string body;
    // Word text can be split over several w:t elements, so they are joined before searching.
    for (const pugi::xpath_node& t : document.select_nodes("//w:t"))
        body += t.node().text().get();
    for (const char* expected : {"靶心斗", "螺旋斗", "大正箕", "简单弧", "王五", "行动力：目标明确",
                                 "表达方式：多安排动手实践的学习方式"})
        EXPECT_NE(body.find(expected), std::string::npos) << expected;
    for (const char* gone : {"FWX", "#精神特质"})
        EXPECT_EQ(body.find(gone), std::string::npos) << gone;
    // The box of the right thumb's advice: the file's rule turned "||" into a line break.
    const auto boxes = vz::docx::floatingTextBoxes(document);
    ASSERT_EQ(boxes.size(), 9u);
    EXPECT_EQ(vz::docx::textBoxText(boxes[0]), "王五\r");
    // The last CR ends the paragraph, as in box 0; the one before it is the break added after the
    // full stop.
    EXPECT_EQ(vz::docx::textBoxText(boxes[6]),
              "意志力：为其提供团队活动的机会\r并引导其坚持自己的想法。\r\r");
}
