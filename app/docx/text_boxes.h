// The floating text boxes of the main story, in document order. A box written
// by a current word processor is stored twice, as a drawing shape for readers
// that know it and as a VML shape for those that do not; both copies are one
// box here and change together.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace vz::docx {

struct TextBox {
    std::vector<pugi::xml_node> contents;   // the w:txbxContent elements of the copies
};

std::vector<TextBox> floatingTextBoxes(pugi::xml_document& document);

// The box's text as the word processor gives a range's text: paragraphs each
// followed by CR, a tab as TAB, a line break as VT.
std::string textBoxText(const TextBox& box);

// Replaces the box's whole text; each line (CR LF, CR or LF ends one) becomes a
// paragraph with the formatting of the box's first paragraph and first run.
void setTextBoxText(TextBox& box, std::string_view text);

} // namespace vz::docx
