// Find and replace in the main story, the way the word processor's replace-all
// runs with match case, whole word and wildcards off: a match may span several
// runs, ASCII letters match without regard to case, and the search goes on
// after each inserted text, so a replacement that holds the find text ends.
#pragma once

#include <pugixml.hpp>

#include <string_view>

namespace vz::docx {

// Replaces every occurrence of `find` in the paragraphs of the main story (body
// and tables; not text boxes, headers or footers). The replacement takes the
// formatting of the run in which the match begins. Returns the number replaced.
int replaceAllInMainStory(pugi::xml_document& document, std::string_view find,
                          std::string_view replacement);

} // namespace vz::docx
