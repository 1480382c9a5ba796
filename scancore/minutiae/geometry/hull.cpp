#include "scancore/minutiae/geometry/hull.h"

#include <algorithm>
#include <cstdlib>

#include "scancore/imaging/direction.h"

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
        long bx = 0, by = 0;  // best's offset from cur
        for (int i = 0; i < count; ++i) {
            const long ix = xs[i] - xs[cur], iy = ys[i] - ys[cur];
            if ((ix == 0 && iy == 0) || i == prev) continue;  // cur itself, a repeat of it, or the last vertex
            if (best >= 0) {
                const long c = Cross(bx, by, ix, iy);
                if (c > 0 || (c == 0 && !(bx * ix + by * iy > 0 && ix * ix + iy * iy < bx * bx + by * by))) continue;
            }
            best = i;
            bx = ix;
            by = iy;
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

// A hull's edges worked out once for many point tests at one margin. Each edge is turned so
// that the hull's centre lies on its positive side (or on its line: a degenerate edge).
// The distance tests compare the cross product with multiples of the edge length instead
// of dividing: floor(|c| / length) > margin exactly when |c| >= (margin + 1) * length.
struct HullEdges {
    int count;
    int margin;
    int x[kMaxMinutiae], y[kMaxMinutiae];    // edge start
    long ex[kMaxMinutiae], ey[kMaxMinutiae];  // edge vector, turned
    int loX[kMaxMinutiae], hiX[kMaxMinutiae], loY[kMaxMinutiae], hiY[kMaxMinutiae];
    bool degenerate[kMaxMinutiae];
    long far[kMaxMinutiae];   // an outside point with |c| at least this is beyond the margin
    long near[kMaxMinutiae];  // an inside point with |c| below this is too close to the edge
    HullEdges(const Hull& hull, int m) : count(hull.count), margin(m) {
        long cx = 0, cy = 0;
        for (int i = 0; i < hull.count; ++i) { cx += hull.x[i]; cy += hull.y[i]; }
        cx /= hull.count;
        cy /= hull.count;
        for (int i = 0; i < hull.count; ++i) {
            const int j = (i + 1) % hull.count;
            x[i] = hull.x[i];
            y[i] = hull.y[i];
            ex[i] = hull.x[j] - hull.x[i];
            ey[i] = hull.y[j] - hull.y[i];
            loX[i] = std::min(hull.x[i], hull.x[j]);
            hiX[i] = std::max(hull.x[i], hull.x[j]);
            loY[i] = std::min(hull.y[i], hull.y[j]);
            hiY[i] = std::max(hull.y[i], hull.y[j]);
            const long length = std::max(1, IntSqrt(static_cast<int>(std::min(ex[i] * ex[i] + ey[i] * ey[i], 0x3FFFFL))));
            const long inner = Cross(ex[i], ey[i], cx - hull.x[i], cy - hull.y[i]);
            degenerate[i] = inner == 0;
            if (inner < 0) {
                ex[i] = -ex[i];
                ey[i] = -ey[i];
            }
            far[i] = margin <= 0 ? 0 : (margin + 1L) * length;
            near[i] = margin < 0 ? -static_cast<long>(margin) * length : 0;
        }
    }
};

int Inside(int x, int y, const HullEdges& e) {
    for (int i = 0; i < e.count; ++i) {
        const long px = x - e.x[i], py = y - e.y[i];
        const long c = Cross(e.ex[i], e.ey[i], px, py);
        if (c == 0 && x >= e.loX[i] && x <= e.hiX[i] && y >= e.loY[i] && y <= e.hiY[i]) return e.margin >= 0 ? 1 : 0;
        const bool outside = e.degenerate[i] ? c != 0 : c < 0;
        const long size = c < 0 ? -c : c;
        if (outside ? size >= e.far[i] : size < e.near[i]) return 0;
    }
    return 1;
}

}  // namespace

int PointInHull(int x, int y, const Hull& hull, int margin) {
    if (hull.count < 3) return 0;
    return Inside(x, y, HullEdges(hull, margin));
}

int MinutiaeInHull(const FeatureRecord& record, const Hull& hull, int margin) {
    if (hull.count < 3) return 0;
    const HullEdges edges(hull, margin);
    int n = 0;
    for (int i = 0; i < record.minutiaCount; ++i) n += Inside(record.minutiae[i].x, record.minutiae[i].y, edges);
    return n;
}

}  // namespace vz::fp
