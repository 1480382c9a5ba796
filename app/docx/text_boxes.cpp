/*
 * Finds the floating text boxes of the body, reads their text and rewrites it. `find` gathers
 * handles to the w:txbxContent elements, one or two per box, and the other functions work through
 * these handles directly on the document's tree. Reading uses the first copy, writing goes to each
 * copy. The handles are valid only while the document lives and those elements stay in it;
 * rewriting replaces just their children.
 */
#include "app/docx/text_boxes.h"

#include <cstring>

namespace vz::docx {
namespace {

bool named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// The content of a floating drawing shape that is a text box, else empty. A
// group's shapes are not a text box of their own.
pugi::xml_node drawingTextBox(pugi::xml_node drawing)
{
    // In pugixml a child of an empty node is again empty, so a missing link anywhere in the chain
    // gives an empty result without checks between. An inline picture drops out at wp:anchor.
    return drawing.child("wp:anchor")
        .child("a:graphic")
        .child("a:graphicData")
        .child("wps:wsp")
        .child("wps:txbx")
        .child("w:txbxContent");
}

pugi::xml_node vmlTextBox(pugi::xml_node picture)
{
    // The first shape with a text box wins; other children, such as shape types, are passed over.
    for (pugi::xml_node shape = picture.first_child(); shape; shape = shape.next_sibling())
        if (pugi::xml_node content = shape.child("v:textbox").child("w:txbxContent"))
            return content;
    return {};
}

void find(pugi::xml_node node, std::vector<TextBox>& boxes)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (named(child, "mc:AlternateContent")) {
            TextBox box;
            // The drawing copy decides whether this is a box; the VML copy only joins it. Without
            // a drawing text box the whole element is passed over, its fallback included.
            if (pugi::xml_node c = drawingTextBox(child.child("mc:Choice").child("w:drawing"))) {
                box.contents.push_back(c);
                if (pugi::xml_node f = vmlTextBox(child.child("mc:Fallback").child("w:pict")))
                    box.contents.push_back(f);
            }
            if (!box.contents.empty())
                boxes.push_back(std::move(box));
        } else if (named(child, "w:drawing")) {
            if (pugi::xml_node c = drawingTextBox(child))
                boxes.push_back({{c}});
        } else if (named(child, "w:pict")) {
            if (pugi::xml_node c = vmlTextBox(child))
                boxes.push_back({{c}});
        } else if (!named(child, "w:txbxContent")) {
            // Runs, tables and other containers are searched. The content of a text box is not, so
            // a box inside a box is not listed.
            find(child, boxes);
        }
    }
}

void appendText(pugi::xml_node node, std::string& out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // Paragraph and run properties are skipped further down: the tab stops in w:pPr are w:tab
        // elements too and would otherwise be read as TAB characters.
        if (named(child, "w:t"))
            out += child.text().get();
        else if (named(child, "w:tab"))
            out += '\t';
        else if (named(child, "w:br") || named(child, "w:cr"))
            out += '\v';
        else if (named(child, "w:p")) {
            appendText(child, out);
            out += '\r';
        } else if (!named(child, "w:pPr") && !named(child, "w:rPr") && !named(child, "w:txbxContent"))
            appendText(child, out);
    }
}

// Returns views into `text`, which must outlive them. There is one more line than there are line
// ends.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // CR LF ends one line: for "a\r\nb" the CR at 1 yields "a", the LF is stepped over, and
        // the next line starts at 3.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Also added when empty, so "" gives one empty line and "a\n" gives "a" and "".
    lines.push_back(text.substr(start));
    return lines;
}

void setContentText(pugi::xml_node content, std::string_view text)
{
    // The formatting the new paragraphs take, copied out before the old ones go.
    pugi::xml_document keep;
    pugi::xml_node firstParagraph = content.child("w:p");
    // Copying an empty node gives an empty node, so a missing w:pPr, w:rPr or even first paragraph
    // just means no format below.
    pugi::xml_node paragraphFormat = keep.append_copy(firstParagraph.child("w:pPr"));
    // Searches at any depth, so a first run inside a hyperlink is found too.
    pugi::xml_node firstRun = firstParagraph.find_node([](pugi::xml_node n) { return named(n, "w:r"); });
    pugi::xml_node runFormat = keep.append_copy(firstRun.child("w:rPr"));
    while (pugi::xml_node child = content.first_child())
        content.remove_child(child);
    for (std::string_view line : splitLines(text)) {
        pugi::xml_node p = content.append_child("w:p");
        if (paragraphFormat)
            p.append_copy(paragraphFormat);
        // The paragraph stays, with its format but without a run, and so keeps the blank line.
        if (line.empty())
            continue;
        pugi::xml_node r = p.append_child("w:r");
        if (runFormat)
            r.append_copy(runFormat);
        pugi::xml_node t = r.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        // A view need not end in a zero byte, which set() relies on here, hence the string copy.
        t.text().set(std::string(line).c_str());
    }
}

} // namespace

std::vector<TextBox> floatingTextBoxes(pugi::xml_document& document)
{
    std::vector<TextBox> boxes;
    find(document.child("w:document").child("w:body"), boxes);
    return boxes;
}

std::string textBoxText(const TextBox& box)
{
    std::string text;
    if (!box.contents.empty())
        appendText(box.contents.front(), text);
    return text;
}

void setTextBoxText(TextBox& box, std::string_view text)
{
    // Each copy takes the formats from its own first paragraph, so the drawing and the VML copy
    // may keep different ones.
    for (pugi::xml_node content : box.contents)
        setContentText(content, text);
}

} // namespace vz::docx
