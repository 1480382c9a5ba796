// Core pre-test: with the cores laid on each other, do the minutiae agree at once?
#include <algorithm>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/geometry/hull.h"
#include "scancore/minutiae/match/matcher.h"

namespace vz::fp {

int CoreAlignTest(const FeatureRecord& p, const FeatureRecord& q) {
    // The cores of each record, by index.
    struct Cores {
        int index[kMaxSingular], count = 0;
        explicit Cores(const FeatureRecord& r) {
            for (int i = 0; i < std::min<int>(r.singularCount, kMaxSingular); ++i)
                if (r.singular[i].isCore) index[count++] = i;
        }
        const int* begin() const { return index; }
        const int* end() const { return index + count; }
    };
    const Cores cp(p), cq(q);
    if (cp.count == 0 || cq.count == 0) return 0;
    if (p.minutiaCount == 0 || q.minutiaCount == 0) return -1;
    int k = 0, o1 = 0, o2 = 0;
    FeatureRecord moved;
    Hull hq;
    bool haveHq = false;
    for (int a : cp) {
        for (int b : cq) {
            const SingularPoint &ca = p.singular[a], &cb = q.singular[b];
            const Alignment al{WrapDirection(cb.direction - ca.direction), ca.x, ca.y, cb.x - ca.x, cb.y - ca.y};
            moved = p;
            AlignRecord(moved, al);
            const Agreement agree = AgreeingMinutiaeBoth(moved, q, 12, 7);
            o1 = agree.loose;
            o2 = agree.strict;
            // The common-area count only matters once o1 > 6 (o2 never exceeds o1), here
            // and in the grid test after the loop, so the hulls wait until then.
            if (o1 <= 6) continue;
            if (!haveHq) {
                MinutiaeHull(q, hq);
                haveHq = true;
            }
            Hull hp;
            MinutiaeHull(moved, hp);
            k = std::min(MinutiaeInHull(moved, hq, 16), MinutiaeInHull(q, hp, 16));
            if ((o1 > 6 && k * 80 < o1 * 100 && k > 8) || (o2 > 12 && k * 70 < o2 * 100)) return 1;
        }
    }
    if (cp.count == 1 && cq.count == 1 && o1 > 6 && o2 > 9 && k * 40 < o2 * 100 && p.gridCols == q.gridCols &&
        p.gridRows == q.gridRows) {
        const SingularPoint &ca = p.singular[cp.index[0]], &cb = q.singular[cq.index[0]];
        const Alignment al{WrapDirection(cb.direction - ca.direction), ca.x, ca.y, cb.x - ca.x, cb.y - ca.y};
        std::uint8_t grid[kGridCells];
        AlignGrid(p, al, grid);
        if (GridSimilarity(grid, q.grid, q.gridCols * q.gridRows, 30, 5) >= 90) return 2;
    }
    return 0;
}

}  // namespace vz::fp
