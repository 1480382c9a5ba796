/*
 * Replaces text that may be split over several runs. For each paragraph of the main story the w:t
 * texts are joined into one string, with a table leading from each byte back to its segment. All
 * matches are found in that string first, then applied to the segments from the last to the first,
 * and only changed segments are written back to the tree. Matching stays within one paragraph.
 */
#include "app/docx/text_replace.h"

#include "app/docx/story_walk.h"

#include <cstring>
#include <string>
#include <vector>

namespace vz::docx {
namespace {

// Stands for run content that is not text (a tab, a break, a drawing): no find
// text holds it, so no match runs across it.
constexpr char kBoundary = '\x01';

// A working copy of one piece of the paragraph. Edits go to `value`, and the element is touched
// only at the end if `changed` is set.
struct Segment {
    pugi::xml_node text;   // the w:t element; empty for a boundary
    std::string value;
    bool changed = false;
};

void collect(pugi::xml_node node, std::vector<Segment>& segments)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* name = child.name();
        if (std::strcmp(name, "w:t") == 0) {
            segments.push_back({child, child.text().get()});
        } else if (holdsOtherStory(child) || std::strcmp(name, "w:tab") == 0 ||
                   std::strcmp(name, "w:br") == 0 || std::strcmp(name, "w:cr") == 0 ||
                   std::strcmp(name, "w:sym") == 0 || std::strcmp(name, "w:ptab") == 0) {
            // One byte with no element behind it, so that the joined text and the position table
            // stay in step.
            segments.push_back({pugi::xml_node(), std::string(1, kBoundary)});
        } else if (std::strcmp(name, "w:pPr") != 0 && std::strcmp(name, "w:rPr") != 0) {
            collect(child, segments);
        }
    }
}

// Folds ASCII letters only. Bytes of multi-byte UTF-8 characters lie outside A to Z and have to
// match exactly.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool matchesAt(const std::string& text, std::size_t at, std::string_view find)
{
    if (at + find.size() > text.size())
        return false;
    for (std::size_t i = 0; i < find.size(); ++i)
        if (folded(text[at + i]) != folded(find[i]))
            return false;
    return true;
}

// Where a byte of the joined text comes from: the segment's index and the byte offset in its
// original value.
struct Position {
    std::size_t segment;
    std::size_t offset;
};

int replaceInParagraph(pugi::xml_node paragraph, std::string_view find, std::string_view replacement)
{
    std::vector<Segment> segments;
    collect(paragraph, segments);
    std::string text;
    std::vector<Position> where;
    for (std::size_t s = 0; s < segments.size(); ++s)
        for (std::size_t o = 0; o < segments[s].value.size(); ++o) {
            // Both grow together, so where[i] belongs to text[i]. An empty segment adds to
            // neither.
            text += segments[s].value[o];
            where.push_back({s, o});
        }

    std::vector<std::size_t> matches;
    // `find` must not be empty, or the loop would not advance. Matches do not overlap: "aa" in
    // "aaa" is found once, at 0. Replacements are not searched, so one that contains `find` does
    // no harm.
    for (std::size_t at = 0; at + find.size() <= text.size();) {
        if (matchesAt(text, at, find)) {
            matches.push_back(at);
            at += find.size();
        } else {
            ++at;
        }
    }
    // From the last match back, so the offsets of the earlier ones stay valid.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const Position first = where[*it];
        const Position last = where[*it + find.size() - 1];
        Segment& head = segments[first.segment];
        std::string tail;
        // The replacement goes into the segment where the match starts. With "FW", "X", "0" and
        // the find text "FWX0", the match runs from segment 0 to 2: "X" is cleared, "0" loses its
        // one byte, and "FW" becomes the replacement.
        if (last.segment == first.segment) {
            tail = head.value.substr(last.offset + 1);
        } else {
            for (std::size_t s = first.segment + 1; s < last.segment; ++s) {
                segments[s].value.clear();
                segments[s].changed = true;
            }
            Segment& end = segments[last.segment];
            // Only the front is cut. A later match starting in this segment has already put its
            // replacement behind that point, and it stays.
            end.value.erase(0, last.offset + 1);
            end.changed = true;
        }
        head.value = head.value.substr(0, first.offset) + std::string(replacement) + tail;
        head.changed = true;
    }
    for (Segment& s : segments) {
        if (!s.changed || !s.text)
            continue;
        // An emptied w:t is removed, while its run and the run's format remain.
        if (s.value.empty()) {
            s.text.parent().remove_child(s.text);
            continue;
        }
        // The attribute set next keeps blanks at the ends, which the edit may just have brought
        // there.
        s.text.text().set(s.value.c_str());
        if (!s.text.attribute("xml:space"))
            s.text.append_attribute("xml:space") = "preserve";
        else
            s.text.attribute("xml:space") = "preserve";
    }
    return static_cast<int>(matches.size());
}

} // namespace

int replaceAllInMainStory(pugi::xml_document& document, std::string_view find, std::string_view replacement)
{
    // Also a precondition of the search, which steps by the length of `find` and looks up its last
    // byte.
    if (find.empty())
        return 0;
    int count = 0;
    forEachMainStoryParagraph(document, [&](pugi::xml_node paragraph) {
        count += replaceInParagraph(paragraph, find, replacement);
    });
    return count;
}

} // namespace vz::docx
