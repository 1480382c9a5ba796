/*
 * Checks finding, reading and rewriting floating text boxes on documents parsed from fixture XML.
 * Each fixture box is stored as a drawing and a VML copy, so the tests look at both copies as well
 * as at the text read through the box.
 */
#include "app/docx/tests/docx_fixtures.h"
#include "app/docx/text_boxes.h"
#include "app/docx/xml_part.h"

#include <gtest/gtest.h>

using namespace vz::docx;
using namespace vz::docx::testing;

namespace {

// Only the first paragraph is centred and only its first run has a size, so either format turning
// up elsewhere must have been copied from there.
const char* const kBoxFormat =
    "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"28\"/></w:rPr>"
    "<w:t>#精神特质0</w:t></w:r><w:r><w:t>的个性建议</w:t></w:r></w:p><w:p><w:r><w:t>第二段</w:t></w:r></w:p>";

} // namespace

TEST(TextBoxes, FoundInDocumentOrderWithBothCopiesAsOneBox)
{
    pugi::xml_document document;
    ASSERT_TRUE(parseXmlPart(documentXml(textBoxParagraph(1, paragraph("姓名")) + paragraph("正文") +
                                         textBoxParagraph(2, kBoxFormat) +
                                         // an inline picture is no floating box
                                         "<w:p><w:r><w:drawing><wp:inline/></w:drawing></w:r></w:p>"),
                             document));
    auto boxes = floatingTextBoxes(document);
    // Four paragraphs go in; the plain one and the inline picture yield no box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].contents.size(), 2u);
    EXPECT_EQ(textBoxText(boxes[0]), "姓名\r");
    EXPECT_EQ(textBoxText(boxes[1]), "#精神特质0的个性建议\r第二段\r");
}

TEST(TextBoxes, NewTextChangesBothCopiesAlikeWithLinesAsParagraphs)
{
    pugi::xml_document document;
    ASSERT_TRUE(parseXmlPart(documentXml(textBoxParagraph(1, kBoxFormat)), document));
    auto boxes = floatingTextBoxes(document);
    ASSERT_EQ(boxes.size(), 1u);
    // Three CR LF pairs end three lines and the rest is a fourth; the third line is empty.
    setTextBoxText(boxes[0], "第一行；\r\n第二行\r\n\r\n末行");

    for (const pugi::xml_node content : boxes[0].contents) {
        // textBoxText reads only the first copy of a box, so each copy is wrapped in a box of its
        // own.
        TextBox copy{{content}};
        EXPECT_EQ(textBoxText(copy), "第一行；\r第二行\r\r末行\r");
        // Every paragraph keeps the first paragraph's alignment, every run the first run's size.
        EXPECT_EQ(content.select_nodes("w:p").size(), 4u);
        EXPECT_EQ(content.select_nodes("w:p/w:pPr/w:jc").size(), 4u);
        // Three, not four: the empty line becomes a paragraph without a run.
        EXPECT_EQ(content.select_nodes("w:p/w:r/w:rPr/w:sz[@w:val='28']").size(), 3u);
    }
    std::ostringstream a, b;
    boxes[0].contents[0].print(a, "", pugi::format_raw);
    boxes[0].contents[1].print(b, "", pugi::format_raw);
    EXPECT_EQ(a.str(), b.str());
}

TEST(TextBoxes, EmptyTextLeavesOneEmptyParagraph)
{
    pugi::xml_document document;
    ASSERT_TRUE(parseXmlPart(documentXml(textBoxParagraph(1, kBoxFormat)), document));
    auto boxes = floatingTextBoxes(document);
    setTextBoxText(boxes[0], "");
    // Empty text still counts as one line, and its paragraph reads back as a lone CR.
    EXPECT_EQ(textBoxText(boxes[0]), "\r");
}
