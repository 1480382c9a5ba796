// Second alignment test: is there a single-minutia alignment under which the ridge flow
// of both records agrees, and do the records then lose enough minutiae outside their
// common area, or lie turned beyond the reach of the pair comparison, to explain a weak
// pair match?
#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/match/pair_index.h"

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

constexpr int kMinAgreeing = 4;
constexpr int kNeighboursAgreeing = 3;
constexpr int kAnchors = 20;
static_assert(kAnchors <= 32, "the anchors of q that agree are one bit each of a 32-bit mask");

// The minutiae of a record by 32-pixel bucket, to find partners near a point quickly.
class MinutiaBuckets {
public:
    explicit MinutiaBuckets(const FeatureRecord& r) {
        int fill[kBuckets + 1] = {};
        const int n = std::min<int>(r.minutiaCount, kMaxMinutiae);
        for (int i = 0; i < n; ++i) ++fill[Bucket(r.minutiae[i].x, r.minutiae[i].y) + 1];
        for (int b = 0; b < kBuckets; ++b) fill[b + 1] += fill[b];
        std::copy(fill, fill + kBuckets + 1, start_);
        for (int i = 0; i < n; ++i) {
            const MinutiaRecord& m = r.minutiae[i];
            entry_[fill[Bucket(m.x, m.y)]++] = {m.x, m.y, m.angle};
        }
        // Which 4-pixel cells have a minutia within reach, at most: most points asked
        // about have none, and this answers them with one bit.
        std::fill(std::begin(reached_), std::end(reached_), std::uint64_t{0});
        for (int i = 0; i < n; ++i) {
            const MinutiaRecord& m = r.minutiae[i];
            const int x0 = PresenceCell(m.x - kReach), x1 = PresenceCell(m.x + kReach);
            const int y0 = PresenceCell(m.y - kReach), y1 = PresenceCell(m.y + kReach);
            std::uint64_t row[2] = {};
            for (int x = x0; x <= x1; ++x) row[x >> 6] |= std::uint64_t{1} << (x & 63);
            for (int y = y0; y <= y1; ++y) {
                reached_[2 * y] |= row[0];
                reached_[2 * y + 1] |= row[1];
            }
        }
    }
    // Whether a minutia may lie within reach of the point: false says there is none.
    bool MayBeNear(int x, int y) const {
        const int px = PresenceCell(x), py = PresenceCell(y);
        return (reached_[2 * py + (px >> 6)] >> (px & 63)) & 1u;
    }
    // A minutia within 12 pixels and 12 units of the point.
    bool Near(int x, int y, int angle) const {
        if (!MayBeNear(x, y)) return false;
        const int bx0 = Clamp((x - kReach) >> kShift), bx1 = Clamp((x + kReach) >> kShift);
        const int by0 = Clamp((y - kReach) >> kShift), by1 = Clamp((y + kReach) >> kShift);
        for (int by = by0; by <= by1; ++by) {
            // The buckets of one row lie next to each other.
            const int from = start_[by * kSide + bx0], to = start_[by * kSide + bx1 + 1];
            for (int k = from; k < to; ++k) {
                const Entry& e = entry_[k];
                const int dx = e.x - x, dy = e.y - y;
                int da = std::abs(e.angle - angle);
                da = da > kHalfTurn ? kTurn - da : da;
                if (dx * dx + dy * dy <= kReach * kReach && da <= kReach) return true;
            }
        }
        return false;
    }

private:
    struct Entry {
        std::int16_t x, y;
        int angle;
    };
    static constexpr int kReach = 12, kShift = 5, kSide = 16, kBuckets = kSide * kSide;  // 512 pixels a side, the rest at the edges
    static int Clamp(int b) { return std::clamp(b, 0, kSide - 1); }
    static int Bucket(int x, int y) { return Clamp(y >> kShift) * kSide + Clamp(x >> kShift); }
    // 128 cells of 4 pixels a side from -6; points beyond count as near, for the buckets to settle.
    static int PresenceCell(int v) { return std::clamp((v + 6) >> 2, 0, 127); }
    int start_[kBuckets + 1];
    Entry entry_[kMaxMinutiae];
    std::uint64_t reached_[2 * 128];
};

// For each minutia, its nearest others (at least 8 pixels away): laid on a partner, a true
// alignment lays most of these on theirs too.
constexpr int kNeighbours = 4;
void NearestNeighbours(const FeatureRecord& r, const int* anchor, int anchors, std::uint8_t (*out)[kNeighbours], int* counts) {
    const int n = std::min<int>(r.minutiaCount, kMaxMinutiae);
    int xs[kMaxMinutiae], ys[kMaxMinutiae];
    for (int b = 0; b < n; ++b) xs[b] = r.minutiae[b].x, ys[b] = r.minutiae[b].y;
    // Farther than any two minutiae lie: an empty slot, or a minutia that is no neighbour.
    constexpr int kFar = std::numeric_limits<int>::max();
    for (int slot = 0; slot < anchors; ++slot) {
        const int a = anchor[slot];
        int d[kMaxMinutiae];
        for (int b = 0; b < n; ++b) {
            const int dx = xs[b] - xs[a], dy = ys[b] - ys[a], d2 = dx * dx + dy * dy;
            d[b] = b == a || d2 < 64 ? kFar : d2;
        }
        // The four nearest, nearest first, ties in record order.
        int best[kNeighbours] = {}, d2[kNeighbours] = {kFar, kFar, kFar, kFar};
        for (int b = 0; b < n; ++b) {
            if (d[b] >= d2[kNeighbours - 1]) continue;
            int at = kNeighbours - 1;
            while (at > 0 && d2[at - 1] > d[b]) {
                best[at] = best[at - 1];
                d2[at] = d2[at - 1];
                --at;
            }
            best[at] = b;
            d2[at] = d[b];
        }
        int found = 0;
        while (found < kNeighbours && d2[found] != kFar) ++found;
        for (int k = 0; k < found; ++k) out[slot][k] = static_cast<std::uint8_t>(best[k]);
        counts[slot] = found;
    }
}

// The record's minutiae, best quality first, ties in record order. The record's own order
// runs out from its singular points, which another scale or a turn can move or lose, and
// the anchors must be minutiae both prints are likely to show.
void ByQuality(const FeatureRecord& r, int* order) {
    const int n = std::min<int>(r.minutiaCount, kMaxMinutiae);
    // A counting sort over the qualities the record holds, the best first.
    int best = 0, worst = 255;
    for (int i = 0; i < n; ++i) {
        best = std::max<int>(best, r.minutiae[i].quality);
        worst = std::min<int>(worst, r.minutiae[i].quality);
    }
    int start[257] = {};
    for (int i = 0; i < n; ++i) ++start[best - r.minutiae[i].quality + 1];
    for (int k = 0; k < best - worst; ++k) start[k + 1] += start[k];
    for (int i = 0; i < n; ++i) order[start[best - r.minutiae[i].quality]++] = i;
}

}  // namespace

const char* SecondAlignOutcomeName(SecondAlignOutcome outcome) {
    switch (outcome) {
        case SecondAlignOutcome::NotTried: return "not tried";
        case SecondAlignOutcome::NoCandidate: return "no alignment its neighbours confirm";
        case SecondAlignOutcome::GridsDisagree: return "grids disagree";
        case SecondAlignOutcome::FewAgreeing: return "too few agreeing minutiae";
        case SecondAlignOutcome::TurnedTooFar: return "turned too far";
        case SecondAlignOutcome::NothingLost: return "nothing lost outside the common area";
        case SecondAlignOutcome::TooFewLeft: return "too few minutiae left";
        case SecondAlignOutcome::Passed: return "passed";
    }
    return "?";
}

bool SecondAlignTest(FeatureRecord& p, FeatureRecord& q, SecondAlignOutcome* outcome) {
    auto ended = [&](SecondAlignOutcome o) {
        if (outcome) *outcome = o;
        return o == SecondAlignOutcome::Passed;
    };
    if (p.gridCols != q.gridCols || p.gridRows != q.gridRows) return ended(SecondAlignOutcome::NoCandidate);
    const int cells = q.gridCols * q.gridRows;
    if (cells == 0 || cells > kGridCells) return ended(SecondAlignOutcome::NoCandidate);
    int cx, cy;
    MeanPosition(p, cx, cy);
    std::uint8_t grid[kGridCells];
    OrientedCells oriented;
    bool cellsListed = false;  // only once an alignment passes the minutiae screen
    const MinutiaBuckets partners(q);
    std::uint8_t neighbours[kMaxMinutiae][kNeighbours];
    int neighbourCount[kMaxMinutiae] = {};
    const int anchors = std::min<int>(p.minutiaCount, kAnchors), anchorsQ = std::min<int>(q.minutiaCount, kAnchors);
    int anchorP[kMaxMinutiae], anchorQ[kMaxMinutiae];
    ByQuality(p, anchorP);
    ByQuality(q, anchorQ);
    NearestNeighbours(p, anchorP, anchors, neighbours, neighbourCount);
    int spreadQ[kAnchors], angleQ[kAnchors];
    for (int b = 0; b < anchorsQ; ++b) {
        spreadQ[b] = q.minutiae[anchorQ[b]].orientationSpread;
        angleQ[b] = q.minutiae[anchorQ[b]].angle;
    }
    // The candidates of the most similar grids; of those, the one under which most
    // minutiae agree is the alignment (the grids alone tell a shift along the ridges badly).
    struct Candidate {
        int similarity;
        Alignment alignment;
    };
    constexpr int kShortlist = 6;
    Candidate shortlist[kShortlist];
    int listed = 0, candidates = 0, screened = 0;
    const DirectionTables& tables = Tables();
    // Anchors among the best minutiae of each record: one true pair is enough.
    for (int a = 0; a < anchors && candidates < 2000; ++a) {
        const MinutiaRecord& ma = p.minutiae[anchorP[a]];
        // The neighbours as offsets from the anchor: laid on b, a neighbour lands at b
        // plus its turned offset.
        int offsetX[kNeighbours], offsetY[kNeighbours], angle[kNeighbours];
        for (int k = 0; k < neighbourCount[a]; ++k) {
            const MinutiaRecord& m = p.minutiae[neighbours[a][k]];
            offsetX[k] = m.x - ma.x;
            offsetY[k] = m.y - ma.y;
            angle[k] = m.angle;
        }
        // The anchors of q that agree with a in spread and direction, found without a
        // branch for each (which ones agree is anyone's guess), then visited in order.
        std::uint32_t open = 0;
        for (int b = 0; b < anchorsQ; ++b) {
            const int turn = angleQ[b] - ma.angle;  // angles are below 240
            const int rot = turn < 0 ? turn + kTurn : turn;
            const bool agrees = (std::abs(ma.orientationSpread - spreadQ[b]) <= 10) & ((rot < 41) | (rot > 199));
            open |= std::uint32_t{agrees} << b;
        }
        for (; open && candidates < 2000; open &= open - 1) {
            const int b = std::countr_zero(open);
            const MinutiaRecord& mb = q.minutiae[anchorQ[b]];
            const int turn = mb.angle - ma.angle;
            const int rot = turn < 0 ? turn + kTurn : turn;
            // Most single-minutia alignments are wrong, and the minutiae next to the anchor
            // tell so at far less cost than the grids. Where they land is looked up in the
            // presence cells first, all at once: too few there rule the alignment out.
            const long c = tables.cos[rot], s = tables.sin[rot];
            int landX[kNeighbours], landY[kNeighbours], maybe = 0;
            for (int k = 0; k < neighbourCount[a]; ++k) {
                landX[k] = mb.x + static_cast<int>((offsetX[k] * c - offsetY[k] * s + 8192) >> 14);
                landY[k] = mb.y + static_cast<int>((offsetX[k] * s + offsetY[k] * c + 8192) >> 14);
                maybe += partners.MayBeNear(landX[k], landY[k]);
            }
            if (maybe < kNeighboursAgreeing) continue;
            int agreeing = 0;
            for (int k = 0; k < neighbourCount[a] && agreeing + neighbourCount[a] - k >= kNeighboursAgreeing; ++k) {
                const int turned = angle[k] + rot;
                agreeing += partners.Near(landX[k], landY[k], turned >= kTurn ? turned - kTurn : turned);
            }
            if (agreeing < kNeighboursAgreeing) continue;
            ++screened;
            Alignment al{rot, cx, cy, 0, 0};
            int ax, ay;
            AlignPoint(al, ma.x, ma.y, ax, ay);
            al.tx = mb.x - ax;
            al.ty = mb.y - ay;
            if (std::abs(al.tx) >= 500 || std::abs(al.ty) >= 500) continue;
            // Only an alignment that would enter the shortlist needs its exact figure.
            const int bar = listed < kShortlist ? 70 : std::max(70, shortlist[kShortlist - 1].similarity + 1);
            if (!cellsListed) {
                ListOrientedCells(q.grid, q.gridCols, q.gridRows, oriented);
                cellsListed = true;
            }
            const int sim = AlignedGridSimilarity(p, al, oriented, 30, 6, bar);
            if (sim < bar) continue;
            ++candidates;
            int at = std::min(listed, kShortlist - 1);
            while (at > 0 && shortlist[at - 1].similarity < sim) {
                shortlist[at] = shortlist[at - 1];
                --at;
            }
            shortlist[at] = {sim, al};
            listed = std::min(listed + 1, kShortlist);
        }
    }
    if (listed == 0) return ended(screened ? SecondAlignOutcome::GridsDisagree : SecondAlignOutcome::NoCandidate);
    Alignment best = shortlist[0].alignment;
    int bestAgree = -1;
    FeatureRecord moved;
    for (int k = 0; k < listed; ++k) {
        moved = p;
        AlignRecord(moved, shortlist[k].alignment);
        const int agree = AgreeingMinutiae(moved, q, 12, 12, false);
        if (agree > bestAgree) {
            bestAgree = agree;
            best = shortlist[k].alignment;
        }
    }
    // The minutia laid on its partner and hardly another: no alignment worth a pair match.
    if (bestAgree < kMinAgreeing) return ended(SecondAlignOutcome::FewAgreeing);
    if (best.rotation >= 41 && best.rotation <= 199) return ended(SecondAlignOutcome::TurnedTooFar);
    AlignGrid(p, best, grid);
    bool common[kGridCells];
    for (int i = 0; i < cells; ++i) common[i] = grid[i] < 120 && q.grid[i] < 120;
    moved = p;
    AlignRecord(moved, best);
    const int lostP = p.minutiaCount - InCommon(moved, common), lostQ = q.minutiaCount - InCommon(q, common);
    const bool first = (p.minutiaCount <= 40 && q.minutiaCount <= 40) || lostP > 3 || lostQ > 3;
    const bool second = p.minutiaCount <= 10 || q.minutiaCount <= 10 || lostP > 2 || lostQ > 2;
    // Pair comparisons look at line directions at most kPairLineWithin apart: records turned
    // further than that have had no pair match, whatever their overlap.
    const int turn = std::min<int>(best.rotation, kTurn - best.rotation);
    if (!(first && second) && turn <= kPairLineWithin) return ended(SecondAlignOutcome::NothingLost);
    // The records go on aligned and cut to their common area, so that a pair match can
    // follow without an alignment of its own.
    moved.gridCols = p.gridCols;
    std::copy(grid, grid + cells, moved.grid);
    KeepCommon(moved, common);
    KeepCommon(q, common);
    p = moved;
    return ended(SecondAlignOutcome::Passed);
}

}  // namespace vz::fp
