#include "scancore/minutiae/geometry/hull.h"

#include <algorithm>
#include <cstdlib>

#include "scancore/minutiae/common/direction.h"

namespace vz::fp {

namespace {

long Cross(long ax, long ay, long bx, long by) { return ax * by - ay * bx; }

}  // namespace

bool ConvexHull(const int* xs, const int* ys, int count, Hull& hull) {
    hull.count = 0;
    count = std::min(count, kMaxMinutiae);
    if (count < 3) return false;
    int start = 0;
    for (int i = 1; i < count; ++i)
        if (xs[i] < xs[start] || (xs[i] == xs[start] && ys[i] < ys[start])) start = i;
    int cur = start, prev = -1;
    for (int step = 0; step <= count && hull.count < kMaxMinutiae; ++step) {
        hull.x[hull.count] = xs[cur];
        hull.y[hull.count] = ys[cur];
        ++hull.count;
        int best = -1;
        for (int i = 0; i < count; ++i) {
            if (i == cur || i == prev) continue;
            if (xs[i] == xs[cur] && ys[i] == ys[cur]) continue;
            if (best < 0) { best = i; continue; }
            const long bx = xs[best] - xs[cur], by = ys[best] - ys[cur];
            const long ix = xs[i] - xs[cur], iy = ys[i] - ys[cur];
            const long c = Cross(bx, by, ix, iy);
            if (c < 0) best = i;
            else if (c == 0 && bx * ix + by * iy > 0 && ix * ix + iy * iy < bx * bx + by * by) best = i;
        }
        if (best < 0 || best == start || (xs[best] == xs[start] && ys[best] == ys[start])) break;
        prev = cur;
        cur = best;
    }
    if (hull.count < 3) hull.count = 0;
    return hull.count >= 3;
}

bool MinutiaeHull(const FeatureRecord& record, Hull& hull) {
    int xs[kMaxMinutiae], ys[kMaxMinutiae];
    const int n = std::min<int>(record.minutiaCount, kMaxMinutiae);
    for (int i = 0; i < n; ++i) {
        xs[i] = record.minutiae[i].x;
        ys[i] = record.minutiae[i].y;
    }
    return ConvexHull(xs, ys, n, hull);
}

namespace {

// The hull's centre and edge lengths, worked out once for many point tests.
struct HullEdges {
    long cx = 0, cy = 0;
    long length[kMaxMinutiae];
    explicit HullEdges(const Hull& hull) {
        for (int i = 0; i < hull.count; ++i) { cx += hull.x[i]; cy += hull.y[i]; }
        cx /= hull.count;
        cy /= hull.count;
        for (int i = 0; i < hull.count; ++i) {
            const int j = (i + 1) % hull.count;
            const long ex = hull.x[j] - hull.x[i], ey = hull.y[j] - hull.y[i];
            length[i] = std::max(1, IntSqrt(static_cast<int>(std::min(ex * ex + ey * ey, 0x3FFFFL))));
        }
    }
};

int Inside(int x, int y, const Hull& hull, const HullEdges& edges, int margin) {
    for (int i = 0; i < hull.count; ++i) {
        const int j = (i + 1) % hull.count;
        const long ex = hull.x[j] - hull.x[i], ey = hull.y[j] - hull.y[i];
        const long px = x - hull.x[i], py = y - hull.y[i];
        const long c = Cross(ex, ey, px, py);
        if (c == 0 && x >= std::min(hull.x[i], hull.x[j]) && x <= std::max(hull.x[i], hull.x[j]) &&
            y >= std::min(hull.y[i], hull.y[j]) && y <= std::max(hull.y[i], hull.y[j]))
            return margin >= 0 ? 1 : 0;
        const long inner = Cross(ex, ey, edges.cx - hull.x[i], edges.cy - hull.y[i]);
        const bool outside = (inner == 0) ? c != 0 : (c != 0 && (c > 0) != (inner > 0));
        const long dist = std::labs(c) / edges.length[i];
        if (outside) {
            if (margin <= 0 || dist > margin) return 0;
        } else if (margin < 0 && dist < -margin) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

int PointInHull(int x, int y, const Hull& hull, int margin) {
    if (hull.count < 3) return 0;
    return Inside(x, y, hull, HullEdges(hull), margin);
}

int MinutiaeInHull(const FeatureRecord& record, const Hull& hull, int margin) {
    if (hull.count < 3) return 0;
    const HullEdges edges(hull);
    int n = 0;
    for (int i = 0; i < record.minutiaCount; ++i) n += Inside(record.minutiae[i].x, record.minutiae[i].y, hull, edges, margin);
    return n;
}

}  // namespace vz::fp
