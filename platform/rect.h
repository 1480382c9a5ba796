// A rectangle by its four edges; whether right and bottom are inside is the
// user's convention, named where the type is used. The helpers below name the
// convention they take.
#pragma once

#include <algorithm>

namespace vz {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

// Right and bottom outside the rectangle.
namespace halfopen {
inline bool isEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
inline int width(const Rect& r) { return r.right - r.left; }
inline int height(const Rect& r) { return r.bottom - r.top; }
} // namespace halfopen

// Right and bottom inside the rectangle.
namespace inclusive {
inline bool isEmpty(const Rect& r) { return r.left > r.right || r.top > r.bottom; }
// The bounding rectangle of both; an empty one adds nothing.
inline Rect unite(const Rect& a, const Rect& b)
{
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}
} // namespace inclusive

} // namespace vz
