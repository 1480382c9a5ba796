// A rectangle by its four edges; whether right and bottom are inside is the
// user's convention, named where the type is used.
#pragma once

namespace vz {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

} // namespace vz
