/*
 * Builds the table of photo areas once and works out the steps of the walk over it. A position is
 * a pair of indexes into that table. A tab's walk may be shorter than its list of areas, so an
 * area can be selected by button and yet lie outside the walk.
 */
#include "capture/photo/photo_walk.h"

#include "app/core/capture_areas.h"

namespace vz::capture {
namespace {

constexpr int kHandWalk = 7;   // the hand's side view is taken only on demand
constexpr int kFootWalk = 6;

std::array<PhotoTab, 4> buildTabs()
{
    std::array<PhotoTab, 4> tabs;
    for (std::size_t t = 0; t < tabs.size(); ++t)
        tabs[t].title = app::kPhotoTabs[t];
    for (int i = 0; i < app::kAreaCount; ++i)
        tabs[static_cast<std::size_t>(app::areaTab(i))].areas.push_back({app::areaImageName(i), app::areaCaption(i)});
    for (std::size_t t = 0; t < tabs.size(); ++t)
        tabs[t].walkLength = t < 2 ? kHandWalk : kFootWalk;
    return tabs;
}

} // namespace

const std::array<PhotoTab, 4>& photoTabs()
{
    static const std::array<PhotoTab, 4> tabs = buildTabs();
    return tabs;
}

std::optional<AreaPosition> findPhotoArea(std::string_view name)
{
    const auto& tabs = photoTabs();
    for (std::size_t t = 0; t < tabs.size(); ++t)
        for (std::size_t a = 0; a < tabs[t].areas.size(); ++a)
            if (tabs[t].areas[a].name == name)
                return AreaPosition{static_cast<int>(t), static_cast<int>(a)};
    return std::nullopt;
}

std::optional<AreaPosition> PhotoWalk::next() const
{
    // With a walk length of 7, area 5 leads to 6. Area 6, or a selected area past it, leads from
    // the left hand to the right hand's first area and ends the walk on the right.
    if (at_.area + 1 < tab().walkLength)
        return AreaPosition{at_.tab, at_.area + 1};
    if (at_.tab == kLeftHandTab)
        return AreaPosition{kRightHandTab, 0};
    return std::nullopt;
}

void PhotoWalk::select(int area)
{
    if (area >= 0 && area < static_cast<int>(tab().areas.size()))
        at_.area = area;
}

bool PhotoWalk::advance()
{
    const auto to = next();
    if (to)
        at_ = *to;
    return to.has_value();
}

} // namespace vz::capture
