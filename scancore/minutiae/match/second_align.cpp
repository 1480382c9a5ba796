// Second alignment test: is there a single-minutia alignment under which the ridge flow
// of both records agrees, and do the records then lose enough minutiae outside their
// common area to explain a weak pair match?
#include <algorithm>

#include "scancore/minutiae/common/direction.h"
#include "scancore/minutiae/match/matcher.h"

namespace vz::fp {

namespace {

int InCommon(const FeatureRecord& r, const bool* common) {
    int n = 0;
    for (int i = 0; i < r.minutiaCount; ++i) {
        const MinutiaRecord& m = r.minutiae[i];
        if (m.x < 0 || m.y < 0) continue;
        const int j = m.x / 16, k = m.y / 16;
        if (j < r.gridCols && k < r.gridRows && common[k * r.gridCols + j]) ++n;
    }
    return n;
}

// Drops the minutiae outside the common cells.
void KeepCommon(FeatureRecord& r, const bool* common) {
    int n = 0;
    for (int i = 0; i < r.minutiaCount; ++i) {
        const MinutiaRecord& m = r.minutiae[i];
        if (m.x < 0 || m.y < 0) continue;
        const int j = m.x / 16, k = m.y / 16;
        if (j < r.gridCols && k < r.gridRows && common[k * r.gridCols + j]) r.minutiae[n++] = m;
    }
    r.minutiaCount = static_cast<std::uint8_t>(n);
}

}  // namespace

bool SecondAlignTest(FeatureRecord& p, FeatureRecord& q) {
    if (p.gridCols != q.gridCols || p.gridRows != q.gridRows) return false;
    const int cells = q.gridCols * q.gridRows;
    if (cells == 0 || cells > kGridCells) return false;
    int cx, cy;
    MeanPosition(p, cx, cy);
    std::uint8_t grid[kGridCells];
    OrientedCells oriented;
    ListOrientedCells(q.grid, q.gridCols, q.gridRows, oriented);
    int bestSimilarity = -1, candidates = 0;
    Alignment best;
    for (int a = 0; a < p.minutiaCount && candidates < 2000; ++a) {
        for (int b = 0; b < q.minutiaCount && candidates < 2000; ++b) {
            const MinutiaRecord &ma = p.minutiae[a], &mb = q.minutiae[b];
            const int rot = WrapDirection(mb.angle - ma.angle);
            if (rot >= 41 && rot <= 199) continue;
            if (std::abs(ma.orientationSpread - mb.orientationSpread) > 10) continue;
            Alignment al{rot, cx, cy, 0, 0};
            int ax, ay;
            AlignPoint(al, ma.x, ma.y, ax, ay);
            al.tx = mb.x - ax;
            al.ty = mb.y - ay;
            if (std::abs(al.tx) >= 500 || std::abs(al.ty) >= 500) continue;
            const int sim = AlignedGridSimilarity(p, al, oriented, 30, 6, 70);
            if (sim < 70) continue;
            ++candidates;
            if (sim > bestSimilarity) { bestSimilarity = sim; best = al; }
        }
    }
    if (bestSimilarity < 0 || (best.rotation >= 41 && best.rotation <= 199)) return false;
    AlignGrid(p, best, grid);
    bool common[kGridCells];
    for (int i = 0; i < cells; ++i) common[i] = grid[i] < 120 && q.grid[i] < 120;
    FeatureRecord moved = p;
    AlignRecord(moved, best);
    const int lostP = p.minutiaCount - InCommon(moved, common), lostQ = q.minutiaCount - InCommon(q, common);
    const bool first = (p.minutiaCount <= 40 && q.minutiaCount <= 40) || lostP > 3 || lostQ > 3;
    const bool second = p.minutiaCount <= 10 || q.minutiaCount <= 10 || lostP > 2 || lostQ > 2;
    if (!(first && second)) return false;
    // The records go on aligned and cut to their common area, so that a pair match can
    // follow without an alignment of its own.
    moved.gridCols = p.gridCols;
    std::copy(grid, grid + cells, moved.grid);
    KeepCommon(moved, common);
    KeepCommon(q, common);
    p = moved;
    return true;
}

}  // namespace vz::fp
