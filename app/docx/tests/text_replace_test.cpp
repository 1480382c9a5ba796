#include "app/docx/docx_package.h"
#include "app/docx/tests/docx_fixtures.h"
#include "app/docx/text_boxes.h"
#include "app/docx/text_replace.h"
#include "app/docx/xml_part.h"

#include <QString>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace vz::docx;
using namespace vz::docx::testing;

namespace {

pugi::xml_document parsed(const std::string& xml)
{
    pugi::xml_document document;
    EXPECT_TRUE(parseXmlPart(xml, document));
    return document;
}

// The old program's way round its limit: 200-character pieces, each but the last
// followed by the find text, each replacing the find text in turn.
void replaceInPieces(pugi::xml_document& document, const std::string& find, const std::string& replacement)
{
    const std::u16string wide = QString::fromStdString(replacement).toStdU16String();
    for (std::size_t at = 0; at < wide.size(); at += 200) {
        const bool last = at + 200 >= wide.size();
        const std::string piece = QString::fromStdU16String(wide.substr(at, 200)).toStdString();
        replaceAllInMainStory(document, find, last ? piece : piece + find);
    }
}

} // namespace

TEST(ReplaceInMainStory, PlaceholderSplitOverThreeRunsTakesTheFirstRunsFormatting)
{
    ScratchFolder folder;
    const std::string script = std::string(DOCX_TEST_DIR) + "/make_body_fixture.py";
    // python-docx is a Debian package: the system's interpreter has it.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string command = python + " '" + script + "' '" + (folder / "body.docx").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "python-docx builds the fixture";
    PackageError error;
    auto package = DocxPackage::open(folder / "body.docx", &error);
    ASSERT_TRUE(package);
    pugi::xml_document document = parsed(*package->part(kMainDocumentPart));

    EXPECT_EQ(replaceAllInMainStory(document, "FWX0", "靶心斗"), 1);
    EXPECT_EQ(replaceAllInMainStory(document, "FWX1", "螺旋斗"), 1);
    const std::string xml = serialiseXmlPart(document);
    EXPECT_NE(allText(xml).find("纹型：靶心斗 完"), std::string::npos) << allText(xml);
    EXPECT_NE(allText(xml).find("左手食指螺旋斗"), std::string::npos);
    // The replacement sits in the bold run; the italic run lost its text.
    const pugi::xpath_node bold = document.select_node("//w:r[w:rPr/w:b]/w:t");
    ASSERT_TRUE(bold);
    EXPECT_STREQ(bold.node().text().get(), "靶心斗");
    EXPECT_FALSE(document.select_node("//w:r[w:rPr/w:i]/w:t"));

    // The header is a part of its own and keeps its placeholder.
    const std::string* header = nullptr;
    for (const PackagePart& part : package->parts())
        if (part.name.find("word/header") == 0)
            header = &part.bytes;
    ASSERT_NE(header, nullptr);
    EXPECT_NE(allText(*header).find("FWX0"), std::string::npos);
}

TEST(ReplaceInMainStory, MatchesWithoutCaseAndLeavesTextBoxesAlone)
{
    pugi::xml_document document = parsed(documentXml(
        paragraph("a fwx9 b FWX9") + textBoxParagraph(1, paragraph("FWX9 in a box")) +
        "<w:p><w:r><w:t>FW</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>X9</w:t></w:r></w:p>"));
    EXPECT_EQ(replaceAllInMainStory(document, "FWX9", "弧反箕"), 2);
    EXPECT_EQ(textBoxText(floatingTextBoxes(document).front()), "FWX9 in a box\r");
    // A tab between the pieces is part of the text: no match across it.
    EXPECT_NE(allText(serialiseXmlPart(document)).find("FWX9"), std::string::npos);
}

TEST(ReplaceInMainStory, AReplacementHoldingItsFindTextEnds)
{
    pugi::xml_document document = parsed(documentXml(paragraph("FWX8 and FWX8")));
    EXPECT_EQ(replaceAllInMainStory(document, "FWX8", "[FWX8]"), 2);
    EXPECT_EQ(allText(serialiseXmlPart(document)), "[FWX8] and [FWX8]");
}

TEST(ReplaceInMainStory, OneLongReplacementEqualsTheOldPieces)
{
    const std::string body = paragraph("前 FWX0 中", "<w:b/>") + paragraph("FWX0");
    // Lengths in characters; the Chinese ones put multi-byte characters across the piece edges.
    const struct {
        std::size_t length;
        bool chinese;
    } cases[] = {{200, false}, {201, false}, {201, true}, {650, true}};
    for (const auto& [length, chinese] : cases) {
        std::string replacement;
        for (std::size_t i = 0; i < length; ++i)
            replacement += chinese && i % 3 == 0 ? "斗" : "x";
        pugi::xml_document whole = parsed(documentXml(body));
        pugi::xml_document pieces = parsed(documentXml(body));
        replaceAllInMainStory(whole, "FWX0", replacement);
        replaceInPieces(pieces, "FWX0", replacement);
        EXPECT_EQ(serialiseXmlPart(whole), serialiseXmlPart(pieces)) << length;
        EXPECT_EQ(allText(serialiseXmlPart(whole)), "前 " + replacement + " 中" + replacement);
    }
}
