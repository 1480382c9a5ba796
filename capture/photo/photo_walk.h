// The photo dialog's areas, tab by tab, and the walk through them: after each save
// the next area of the tab, from the left hand on to the right hand, else the end.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz::capture {

struct PhotoArea {
    std::string name;    // file and area name, "左手ab嵴线"
    std::string label;   // button label, "ab嵴线"
};

struct PhotoTab {
    std::string title;   // "左手照片"
    std::vector<PhotoArea> areas;
    int walkLength = 0;  // the walk covers this many areas from the first
};

inline constexpr int kLeftHandTab = 0;
inline constexpr int kRightHandTab = 1;

// Left hand, right hand, left foot, right foot.
const std::array<PhotoTab, 4>& photoTabs();

struct AreaPosition {
    int tab = 0;
    int area = 0;
    bool operator==(const AreaPosition&) const = default;
};

// Where an area is found by its name; the main window's tab numbers are not ours.
std::optional<AreaPosition> findPhotoArea(std::string_view name);

class PhotoWalk {
public:
    explicit PhotoWalk(AreaPosition start) : at_(start) {}

    AreaPosition position() const { return at_; }
    const PhotoTab& tab() const { return photoTabs()[static_cast<std::size_t>(at_.tab)]; }
    const PhotoArea& area() const { return tab().areas[static_cast<std::size_t>(at_.area)]; }
    // Where the walk goes after a save of the current area; nullopt at its end.
    std::optional<AreaPosition> next() const;
    // An area button of the current tab.
    void select(int area);
    // Moves on as after a save; false at the end (the position stays).
    bool advance();

private:
    AreaPosition at_;
};

} // namespace vz::capture
