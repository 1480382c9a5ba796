/*
 * Visits the body's paragraphs depth first, stepping over each subtree that belongs to another
 * story. The text replacement uses the same test inside a paragraph.
 */
#include "app/docx/story_walk.h"

#include <cstring>

namespace vz::docx {
namespace {

void walk(pugi::xml_node node, const std::function<void(pugi::xml_node)>& visit)
{
    // The next sibling is read after `visit` returns, so `visit` may change a paragraph's content
    // but must not remove the paragraph itself.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || holdsOtherStory(child))
            continue;
        // A paragraph is reported and not entered; tables, rows and cells are entered.
        if (std::strcmp(child.name(), "w:p") == 0)
            visit(child);
        else
            walk(child, visit);
    }
}

} // namespace

bool holdsOtherStory(const pugi::xml_node& element)
{
    static const char* const kOtherStories[] = {"w:drawing", "w:pict", "mc:AlternateContent",
                                                "w:object", "w:txbxContent"};
    for (const char* name : kOtherStories)
        if (std::strcmp(element.name(), name) == 0)
            return true;
    return false;
}

void forEachMainStoryParagraph(pugi::xml_document& document,
                               const std::function<void(pugi::xml_node)>& visit)
{
    walk(document.child("w:document").child("w:body"), visit);
}

} // namespace vz::docx
