// Removes false minutiae (broken ridges, clusters, close pairs, the border, the cores)
// and grades the rest by the orientation consistency around them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

constexpr int Sq(int v) { return v * v; }

int SquaredDistance(const MinutiaCandidate& a, const MinutiaCandidate& b) { return Sq(a.x - b.x) + Sq(a.y - b.y); }

// Keeps the candidates with a direction of 0 or more, in their order. A negative direction is the
// deletion mark, so this also drops those whose direction search gave -20 or -666.
void Compact(CandidateList& list) {
    int n = 0;
    for (int i = 0; i < list.count; ++i)
        if (list.items[i].direction >= 0) list.items[n++] = list.items[i];
    list.count = n;
}

}  // namespace

void FilterMinutiae(CandidateList& list, const SingularList& points, ConstPixels orientation, Size s) {
    MinutiaCandidate* c = list.items;
    const int n = list.count;
    // The pair tests below reach 15 rows at most. The scan lists the candidates in raster
    // order; then only the ones from[i] .. to[i] - 1 can lie that near candidate i.
    int from[kMaxCandidates], to[kMaxCandidates];
    // If the rows do not ascend, the window below could miss neighbours, so the whole list is used
    // instead.
    bool byRow = true;
    for (int i = 1; i < n && byRow; ++i) byRow = c[i - 1].y <= c[i].y;
    // lo and hi only move forward, because the rows ascend. A candidate in row 40 gets those in
    // rows 25 to 55.
    for (int i = 0, lo = 0, hi = 0; i < n; ++i) {
        if (!byRow) {
            from[i] = 0;
            to[i] = n;
            continue;
        }
        while (c[lo].y < c[i].y - 15) ++lo;
        while (hi < n && c[hi].y <= c[i].y + 15) ++hi;
        from[i] = lo;
        to[i] = hi;
    }
    // Broken ridges: two endings that face each other across a short gap.
    bool paired[kMaxCandidates] = {};
    for (int i = 0; i < n; ++i) {
        if (c[i].type != 0 || c[i].direction < 0 || paired[i]) continue;
        for (int j = i + 1; j < to[i]; ++j) {
            if (c[j].type != 0 || c[j].direction < 0 || paired[j]) continue;
            const int dx = c[j].x - c[i].x, dy = c[j].y - c[i].y;
            if (std::abs(dx) > 13 || std::abs(dy) > 13) continue;
            // An ending's direction runs from its ridge to the ending, and g runs the same way
            // from j to i. Across a gap the ridge of i lies on the side away from j, so its
            // direction is near g + 120 and that of j near g. A limit of 99 allows 20 units off
            // the exact opposite, 96 allows 23.
            const int g = DirectionBetween(c[j].x, c[j].y, c[i].x, c[i].y);
            const int limit = (std::abs(dx) > 6 || std::abs(dy) > 6) ? 99 : 96;
            if (DirectionDifference(g, c[i].direction) > limit &&
                DirectionDifference(c[j].direction, WrapDirection(g + 120)) > limit) {
                paired[i] = paired[j] = true;
                break;
            }
        }
    }
    for (int i = 0; i < n; ++i)
        if (paired[i]) c[i].direction = -1;
    // Clusters.
    bool remove[kMaxCandidates] = {};
    for (int i = 0; i < n; ++i) {
        if (c[i].direction < 0) continue;
        int near = 0;
        for (int j = from[i]; j < to[i]; ++j)
            if (j != i && c[j].direction >= 0 && SquaredDistance(c[i], c[j]) < 256) ++near;
        // Six or more others nearer than 16 pixels make a cluster. Removal waits until all are
        // counted, so the result does not depend on the order.
        remove[i] = near > 5;
    }
    for (int i = 0; i < n; ++i)
        if (remove[i]) c[i].direction = -1;
    // Close pairs.
    std::fill(remove, remove + n, false);
    // Both of a pair at most 4 pixels apart go. In a chain of three all go, since the flags are
    // applied afterwards.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < to[i]; ++j)
            if (c[i].direction >= 0 && c[j].direction >= 0 && SquaredDistance(c[i], c[j]) <= 16) remove[i] = remove[j] = true;
    for (int i = 0; i < n; ++i)
        if (remove[i]) c[i].direction = -1;
    // Border and unreliable surroundings (a byte below 120 is a reliable orientation).
    for (int i = 0; i < n; ++i) {
        if (c[i].direction < 0) continue;
        const int x = c[i].x, y = c[i].y;
        // This keeps the reads below inside the image: for a width of 300, x may be 10 to 289, so
        // columns x - 10 to x + 10 exist.
        bool bad = x <= 9 || x + 10 >= s.width || y <= 9 || y + 10 >= s.height;
        for (int yy = y - 10; yy <= y + 9 && !bad; ++yy) {
            const ConstPixels row = orientation + static_cast<std::size_t>(yy) * s.width;
            bad = *std::max_element(row + x - 10, row + x + 11) >= 120;
        }
        if (bad) c[i].direction = -1;
    }
    // Cores.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < points.count && c[i].direction >= 0; ++k)
            if (points.type[k] == 1 && Sq(c[i].x - points.x[k]) + Sq(c[i].y - points.y[k]) < 256) c[i].direction = -1;
    Compact(list);
}

void MinutiaQuality(CandidateList& list, ConstPixels consistency, Size s) {
    // Half the width of the disc of radius 10 in each of its rows: dx * dx + dy * dy <= 100.
    static constexpr auto kHalfWidth = [] {
        std::array<int, 21> half{};
        // The half width grows while the next pixel still fits: 0 for dy = 10, 8 for dy = 6, 10
        // for dy = 0.
        for (int dy = -10; dy <= 10; ++dy)
            while (Sq(half[dy + 10] + 1) + Sq(dy) <= 100) ++half[dy + 10];
        return half;
    }();
    for (int i = 0; i < list.count; ++i) {
        MinutiaCandidate& m = list.items[i];
        int sum = 0, n = 0;
        for (int yy = std::max(m.y - 10, 0); yy <= std::min(m.y + 10, s.height - 1); ++yy) {
            const int half = kHalfWidth[yy - m.y + 10];
            const int x0 = std::max(m.x - half, 0), x1 = std::min(m.x + half, s.width - 1);
            const ConstPixels row = consistency + static_cast<std::size_t>(yy) * s.width;
            for (int xx = x0; xx <= x1; ++xx) sum += row[xx];
            n += std::max(x1 - x0 + 1, 0);
        }
        m.quality = static_cast<std::uint8_t>(n ? sum / n : 0);
    }
}

// Needs the grades from MinutiaQuality, as only endings graded below 30 are tested. Unlike the gap
// test in FilterMinutiae, it ignores on which side the other ending lies.
void RemoveOpposedEndings(CandidateList& list) {
    MinutiaCandidate* c = list.items;
    std::vector<bool> remove(list.count, false);
    for (int i = 0; i < list.count; ++i)
        for (int j = i + 1; j < list.count; ++j) {
            if (c[i].type != 0 || c[j].type != 0 || c[i].quality >= 30 || c[j].quality >= 30) continue;
            if (SquaredDistance(c[i], c[j]) >= 64) continue;
            // Directions 10 and 145 differ by 105 round the circle of 240, 15 short of opposite,
            // so both go.
            if (std::abs(120 - DirectionDifference(c[i].direction, c[j].direction)) < 20) remove[i] = remove[j] = true;
        }
    for (int i = 0; i < list.count; ++i)
        if (remove[i]) c[i].direction = -1;
    Compact(list);
}

}  // namespace vz::fp
