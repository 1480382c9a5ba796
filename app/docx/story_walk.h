// Which parts of document.xml belong to the main story: the body's paragraphs,
// tables included, without the text of text boxes and other drawings anchored
// in them (those are stories of their own).
#pragma once

#include <pugixml.hpp>

#include <functional>

namespace vz::docx {

// True for an element whose subtree holds another story (a drawing, a VML
// picture, an alternate-content pair, an embedded object, a text box's content).
bool holdsOtherStory(const pugi::xml_node& element);

// Calls `visit` for every paragraph of the main story in document order.
void forEachMainStoryParagraph(pugi::xml_document& document,
                               const std::function<void(pugi::xml_node paragraph)>& visit);

} // namespace vz::docx
