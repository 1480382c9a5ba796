// Minutia-pair matching: pairs of minutiae described by length and the two angles
// relative to their connecting line are compared between the records; matching pairs
// vote for a rotation and a translation, and the pairs that agree with both make the score.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/match/final_score.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {

namespace {

struct Pair {
    std::int16_t first, second;  // minutia indices
    std::int16_t length;
    std::int16_t line;  // direction of the line from second to first; 0..119 canonical, +120 mirrored
    std::int16_t rel1, rel2;
};

// WrapDirection for -480 < d < 480, the range of sums and differences of two
// directions, without a division.
int WrapNear(int d) {
    d += d < 0 ? kTurn : 0;
    d += d < 0 ? kTurn : 0;
    return d >= kTurn ? d - kTurn : d;
}

constexpr int kKeptReferencePairs = 150;
constexpr int kMaxEntries = 2 * kKeptReferencePairs;  // each kept pair is filed both ways
constexpr int kEntryWords = (kMaxEntries + 63) / 64;
constexpr int kMaxProbePairs = 600;
constexpr int kSmallOverlapCells = 48;

// A set of reference entries, one bit an entry index.
using EntrySet = std::uint64_t[kEntryWords];

// Sets the bits from `from` up to `to`.
void AddRange(EntrySet& set, int from, int to) {
    if (from >= to) return;
    const int first = from >> 6, last = (to - 1) >> 6;
    for (int w = first; w <= last; ++w) {
        std::uint64_t bits = ~std::uint64_t{0};
        if (w == first) bits &= ~std::uint64_t{0} << (from & 63);
        if (w == last) bits &= ~std::uint64_t{0} >> (63 - ((to - 1) & 63));
        set[w] |= bits;
    }
}

// Relative angles fall in bands of 14 that start every 4 units, so that the 11
// angles within 5 of any angle lie inside one band.
constexpr int kAngleBands = 60;
int AngleBandAround(int angle) { return WrapNear(angle - 5) / 4; }
// Likewise lengths, in bands of 26 every 8 for the 19 lengths within 9; reference lengths
// are at most 200, so the last bands meet none.
constexpr int kLengthBands = 32;
int LengthBandAround(int length) { return std::clamp((length - 9) / 8, 0, kLengthBands - 1); }

struct PairIndex {
    // By line direction bin, in the order filed within a bin; only the bins a probe pair
    // can reach (a canonical line below 120, give or take 12: 0..131 and 228..239).
    Pair entries[kMaxEntries + 1];
    int count = 0;  // entries filed, reached or not
    int reached = 0;  // entries held
    int words = 0;  // of an EntrySet in use
    int binStart[241] = {};
    int longest = 0;  // longest kept length + 1
    // Probe pairs have canonical lines (below 120), so the bins within 12 of one are one
    // run, or two when it wraps below 0, and the second run lies above the first: a
    // probe pair's candidates in index order are those of the runs in the order scanned.
    EntrySet nearLine[120];
    // Entries whose first or second relative angle, or length, is in the band: band k is
    // row 3 + k, the rows below for the bands an entry starts before band 0.
    EntrySet angleRows[3 + kAngleBands];
    EntrySet secondAngleRows[3 + kAngleBands];
    EntrySet lengthRows[3 + kLengthBands];
    const std::uint64_t* AngleBand(int k) const { return angleRows[3 + k]; }
    const std::uint64_t* SecondAngleBand(int k) const { return secondAngleRows[3 + k]; }
    const std::uint64_t* LengthBand(int k) const { return lengthRows[3 + k]; }

    void Build(const Pair* unsorted, int n) {
        auto reachable = [](int bin) { return bin < 132 || bin >= 228; };
        int fill[241] = {};
        for (int i = 0; i < n; ++i) fill[unsorted[i].line + 1] += reachable(unsorted[i].line);
        for (int b = 0; b < 240; ++b) fill[b + 1] += fill[b];
        std::copy(fill, fill + 241, binStart);
        for (int i = 0; i < n; ++i) {
            // Without a branch: a pair out of reach goes to the spare slot past the end.
            const int bin = unsorted[i].line, reach = reachable(bin);
            entries[reach ? fill[bin] : kMaxEntries] = unsorted[i];
            fill[bin] += reach;
        }
        count = n;
        reached = binStart[240];
        words = (reached + 63) / 64;
        std::memset(nearLine, 0, sizeof(nearLine));
        for (int line = 0; line < 120; ++line) {
            const int lo = line - 12, hi = line + 12;
            AddRange(nearLine[line], binStart[std::max(lo, 0)], binStart[hi + 1]);
            if (lo < 0) AddRange(nearLine[line], binStart[240 + lo], binStart[240]);
        }
        // An angle or a length is in the band it starts in and the two or three before.
        std::memset(angleRows, 0, sizeof(angleRows));
        std::memset(secondAngleRows, 0, sizeof(secondAngleRows));
        std::memset(lengthRows, 0, sizeof(lengthRows));
        auto fileAngle = [](EntrySet* rows, int rel, int w, std::uint64_t bit) {
            const int top = 3 + rel / 4;  // rel is 0..239
            rows[top][w] |= bit;
            rows[top - 1][w] |= bit;
            rows[top - 2][w] |= bit;
            rows[top - 3][w] |= bit & (std::uint64_t{0} - (rel % 4 < 2));
        };
        for (int i = 0; i < reached; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << (i & 63);
            const int w = i >> 6;
            fileAngle(angleRows, entries[i].rel1, w, bit);
            fileAngle(secondAngleRows, entries[i].rel2, w, bit);
            const int length = std::clamp<int>(entries[i].length, 0, 8 * kLengthBands - 1), high = 3 + length / 8;
            lengthRows[high][w] |= bit;
            lengthRows[high - 1][w] |= bit;
            lengthRows[high - 2][w] |= bit;
            lengthRows[high - 3][w] |= bit & (std::uint64_t{0} - (length % 8 < 2));
        }
        // Angles wrap: the bands before band 0 are the last ones. Bands of lengths below 0
        // are never looked up.
        for (int k = 0; k < 3; ++k)
            for (int w = 0; w < kEntryWords; ++w) {
                angleRows[3 + kAngleBands - 3 + k][w] |= angleRows[k][w];
                secondAngleRows[3 + kAngleBands - 3 + k][w] |= secondAngleRows[k][w];
            }
    }
};

int Sq(int v) { return v * v; }

// Rounded square roots of the deviations a pair comparison can meet (at most 5² + 9² + 5²).
struct DeviationRoots {
    int root[132];
    DeviationRoots() {
        for (int v = 0; v < 132; ++v) root[v] = IntSqrt(v);
    }
};

// `length` is the rounded distance between the two, which the caller has already worked
// out. Written field by field into place: a copy of a pair put together on the stack
// would read back its halves before their stores had landed.
inline void DescribePair(const FeatureRecord& r, const std::uint8_t* atan, int a, int b, int length, Pair& p) {
    const MinutiaRecord &ma = r.minutiae[a], &mb = r.minutiae[b];
    int line = DirectionBetween(atan, mb.x, mb.y, ma.x, ma.y);
    int first = a, second = b;
    if (line >= 120) {
        line -= 120;
        std::swap(first, second);
    }
    const MinutiaRecord &f = r.minutiae[first], &s = r.minutiae[second];
    p.first = static_cast<std::int16_t>(first);
    p.second = static_cast<std::int16_t>(second);
    p.length = static_cast<std::int16_t>(length);
    p.line = static_cast<std::int16_t>(line);
    p.rel1 = static_cast<std::int16_t>(WrapNear(line - f.angle));
    p.rel2 = static_cast<std::int16_t>(WrapNear(line + 120 - s.angle));
}

// The same pair described from its other end.
void DescribeMirrored(const Pair& p, Pair& m) {
    m.first = p.second;
    m.second = p.first;
    m.length = p.length;
    m.line = static_cast<std::int16_t>(p.line + 120);
    m.rel1 = p.rel2;
    m.rel2 = p.rel1;
}

// IntSqrt below 2^16: a float square root is correctly rounded, and there a root lies
// at least 1/512 from the nearest half, far more than a float's step, so adding a half
// and truncating rounds it as IntSqrt does (checked for every value).
int RoundedRoot(int v) { return static_cast<int>(std::sqrt(static_cast<float>(v)) + 0.5f); }

// The pairs (a, b), a < b, in that order, whose squared distance is above `low` and below
// `high`, up to `cap` of them, with the squared distances.
struct PairList {
    static constexpr int kCapacity = kMaxProbePairs;  // above the reference's 500 too
    std::uint8_t a[kCapacity], b[kCapacity];
    int d2[kCapacity];
    int count = 0;
};
void ListPairs(const FeatureRecord& r, int low, int high, int cap, PairList& out) {
    const int n = std::min<int>(r.minutiaCount, kMaxMinutiae);
    // Rows run to a whole number of 16 so that the flags are stored whole vectors at a
    // time (eight of them are loaded back at once); what lies past a row is masked off.
    constexpr int kPadded = kMaxMinutiae + 16;
    int xs[kPadded] = {}, ys[kPadded] = {};
    for (int i = 0; i < n; ++i) xs[i] = r.minutiae[i].x, ys[i] = r.minutiae[i].y;
    out.count = 0;
    const unsigned span = static_cast<unsigned>(high - low - 1);  // low < d2 < high, squared distances being >= 0
    // A row's distances and in-range flags go a whole vector at a time; eight flags (0 or
    // 1 a byte) become eight bits of a mask with one multiply, each flag landing alone
    // in the top byte, and the mask is walked bit by bit.
    std::uint8_t flag[kPadded];
    for (int a = 0; a < n && out.count < cap; ++a) {
        const int row = n - a - 1;  // b = a + 1 + t for t below row
        int d2[kPadded];
        for (int t = 0; t < (row + 15) / 16 * 16; ++t) {
            d2[t] = Sq(xs[a] - xs[a + 1 + t]) + Sq(ys[a] - ys[a + 1 + t]);
            flag[t] = static_cast<unsigned>(d2[t] - low - 1) < span;
        }
        std::uint64_t bits = 0;
        for (int k = 0; 8 * k < row; ++k) {
            std::uint64_t eight;
            std::memcpy(&eight, flag + 8 * k, 8);
            bits |= (eight * 0x0102040810204080ULL) >> 56 << (8 * k);
        }
        bits &= (std::uint64_t{1} << row) - 1;
        int c = out.count;
        for (; bits && c < cap; bits &= bits - 1, ++c) {
            const int t = std::countr_zero(bits);
            out.a[c] = static_cast<std::uint8_t>(a);
            out.b[c] = static_cast<std::uint8_t>(a + 1 + t);
            out.d2[c] = d2[t];
        }
        out.count = c;
    }
}

void BuildReference(const FeatureRecord& q, PairIndex& index) {
    const int n = q.minutiaCount;
    const int cap = (n == 0 || MeanMinutiaQuality(q) <= 45) ? 350 : 500;
    // Pairs are chosen by length first; only the ones kept are described in full.
    PairList chosen;
    ListPairs(q, 399, 40000, cap, chosen);
    int found = chosen.count;
    std::int16_t length[PairList::kCapacity];
    for (int i = 0; i < found; ++i) length[i] = static_cast<std::int16_t>(RoundedRoot(chosen.d2[i]));  // at most 200
    int order[PairList::kCapacity];
    for (int i = 0; i < found; ++i) order[i] = i;
    if (found >= kKeptReferencePairs) {
        // Counting sort on the length keeps the shortest 150 in the order they were found.
        int count[202] = {};
        for (int i = 0; i < found; ++i) ++count[length[i] + 1];
        for (int i = 1; i < 202; ++i) count[i] += count[i - 1];
        for (int i = 0; i < found; ++i) order[count[length[i]]++] = i;
        found = kKeptReferencePairs;
    }
    index.longest = 0;
    const std::uint8_t* const atan = Tables().atan;
    Pair filed[2 * kKeptReferencePairs];
    for (int i = 0; i < found; ++i) {
        const int k = order[i];
        DescribePair(q, atan, chosen.a[k], chosen.b[k], length[k], filed[2 * i]);
        DescribeMirrored(filed[2 * i], filed[2 * i + 1]);
        index.longest = std::max(index.longest, length[k] + 1);
    }
    index.Build(filed, 2 * found);
}

int BuildProbe(const FeatureRecord& p, int longest, Pair* pairs) {
    PairList listed;
    ListPairs(p, 100, Sq(longest + 10), kMaxProbePairs, listed);
    const std::uint8_t* const atan = Tables().atan;
    for (int i = 0; i < listed.count; ++i) DescribePair(p, atan, listed.a[i], listed.b[i], RoundedRoot(listed.d2[i]), pairs[i]);
    return listed.count;
}

struct PairMatchEntry {
    int weight;  // hundredths
    int probe, reference;
};

int Calibrate(long s) { return static_cast<int>((s * 929 + 1637) / 1000); }

long Estimate(long g, int h) { return h > 100 ? 200 * g / h : 2 * g; }

// Weighted mean position of the excess over `floor` of the bins around `peak`.
int PeakPosition(const long* h, int n, int peak, int below, int above, long floor, long minimum, bool circular) {
    long weight = 0, moment = 0;
    for (int k = peak - below; k <= peak + above; ++k) {
        int idx = k;
        if (circular) idx = ((k % n) + n) % n;
        else if (k < 0 || k >= n) continue;
        if (h[idx] > floor && h[idx] > minimum) {
            weight += h[idx] - floor;
            moment += (h[idx] - floor) * (k - peak);
        }
    }
    if (weight == 0) return peak;
    const long offset = moment >= 0 ? (moment + weight / 2) / weight : -((-moment + weight / 2) / weight);
    return peak + static_cast<int>(offset);
}

// Sum of the bins from k - before to k + after at every k, as a running sum.
void SmoothHistogram(const long* h, int n, int before, int after, bool circular, long* out) {
    auto at = [&](int idx) -> long {
        if (circular) return h[((idx % n) + n) % n];
        return idx < 0 || idx >= n ? 0 : h[idx];
    };
    long s = 0;
    for (int d = -before; d <= after; ++d) s += at(d);
    for (int k = 0; k < n; ++k) {
        out[k] = s;
        s += at(k + after + 1) - at(k - before);
    }
}

// The index of the record's only core, or -1 when it has none or several.
int SoleCore(const FeatureRecord& r) {
    int found = -1;
    for (int i = 0; i < std::min<int>(r.singularCount, kMaxSingular); ++i)
        if (r.singular[i].isCore) {
            if (found >= 0) return -1;
            found = i;
        }
    return found;
}

int MinutiaCell(const FeatureRecord& r, const MinutiaRecord& m) {
    if (m.x < 0 || m.y < 0) return -1;
    const int j = m.x / 16, i = m.y / 16;
    if (j >= r.gridCols || i >= r.gridRows) return -1;
    return i * r.gridCols + j;
}

// Singular-point pre-alignment: the alignment of p onto q under which most minutiae
// agree, and how many do (0: none).
int SingularPreAlignment(const FeatureRecord& p, const FeatureRecord& q, Alignment& out) {
    const int np = std::min<int>(p.singularCount, 2), nq = std::min<int>(q.singularCount, 2);
    if (np == 0 || nq == 0) return 0;
    Alignment tries[2];
    int tried = 0;
    auto pointToPoint = [&](const SingularPoint& a, const SingularPoint& b) {
        Alignment al;
        al.rotation = (a.isCore && b.isCore) ? WrapDirection(b.direction - a.direction) : 0;
        al.cx = a.x;
        al.cy = a.y;
        al.tx = b.x - a.x;
        al.ty = b.y - a.y;
        tries[tried++] = al;
    };
    if (np == nq && np == 1) {
        pointToPoint(p.singular[0], q.singular[0]);
    } else if (np == nq) {
        const int rot = WrapDirection(DirectionBetween(q.singular[0].x, q.singular[0].y, q.singular[1].x, q.singular[1].y) -
                                      DirectionBetween(p.singular[0].x, p.singular[0].y, p.singular[1].x, p.singular[1].y));
        const int mpx = (p.singular[0].x + p.singular[1].x) / 2, mpy = (p.singular[0].y + p.singular[1].y) / 2;
        const int mqx = (q.singular[0].x + q.singular[1].x) / 2, mqy = (q.singular[0].y + q.singular[1].y) / 2;
        for (int extra : {0, 120}) tries[tried++] = {WrapDirection(rot + extra), mpx, mpy, mqx - mpx, mqy - mpy};
    } else if (np == 2) {
        for (int k = 0; k < 2; ++k) pointToPoint(p.singular[k], q.singular[0]);
    } else {
        for (int k = 0; k < 2; ++k) pointToPoint(p.singular[0], q.singular[k]);
    }
    int best = 0;
    for (const Alignment& al : std::span(tries, tried)) {
        FeatureRecord moved = p;
        AlignRecord(moved, al);
        const int agree = AgreeingMinutiae(moved, q, 10, 7, false);
        if (agree > best) { best = agree; out = al; }
    }
    return best;
}

}  // namespace

AttemptResult PairMatch(FeatureRecord& p, const FeatureRecord& q, bool align, int threshold, ScoreFlavor flavor,
                        ComparisonState& state) {
    AttemptResult result;
    const int T = threshold;
    AttemptTrace* trace = nullptr;
    if (state.trace && state.trace->attemptCount < 3) {
        trace = &state.trace->attempts[state.trace->attemptCount++];
        trace->align = align;
    }
    auto done = [&](MatchStage stage) {
        if (stage == MatchStage::EarlyEstimate || stage == MatchStage::Rotation || stage == MatchStage::Translation)
            result.score /= 2;
        if (trace) {
            trace->stage = stage;
            trace->score = result.score;
        }
        return result;
    };
    const int cells = q.gridCols * q.gridRows;
    const bool gridsComparable = p.gridCols == q.gridCols && p.gridRows == q.gridRows && cells > 0 && cells <= kGridCells;
    // Aligning p moves its minutiae and singular points only: its grid stays in p's
    // original frame, which the grid measures below start from.
    Alignment total;  // from p's original frame to its current one

    PairIndex reference;
    BuildReference(q, reference);
    if (align && gridsComparable) {
        Alignment pre;
        if (const int agree = SingularPreAlignment(p, q, pre)) {
            std::uint8_t grid[kGridCells];
            AlignGrid(p, pre, grid);
            const int similarity = GridSimilarity(grid, q.grid, cells, 30, 5);
            if (trace) {
                trace->preAgree = agree;
                trace->preGrid = similarity;
                trace->preRotation = pre.rotation;
                trace->preOverlap = 0;
                for (int i = 0; i < cells; ++i) trace->preOverlap += grid[i] < 120 && q.grid[i] < 120;
                trace->preTx = pre.tx;
                trace->preTy = pre.ty;
            }
            if (similarity > 80) {
                AlignRecord(p, pre);
                total = Compose(total, pre);
                if (trace) trace->prealigned = true;
            }
        }
    }
    Pair probe[kMaxProbePairs];
    const int probeCount = BuildProbe(p, reference.longest, probe);
    const int h = reference.count;
    if (h == 0 || probeCount == 0) return done(MatchStage::NoPairs);

    // Pair comparison.
    constexpr int kMaxMatches = 1000;
    PairMatchEntry matches[kMaxMatches];
    int matchCount = 0;
    long rotation[240] = {};
    int bestPerReference[kMaxEntries];
    std::fill(bestPerReference, bestPerReference + h, 0);
    for (int pi = 0; pi < probeCount; ++pi) {
        const Pair& pp = probe[pi];
        const std::uint64_t* nearLine = reference.nearLine[pp.line];
        const std::uint64_t* angleBand = reference.AngleBand(AngleBandAround(pp.rel1));
        const std::uint64_t* secondAngleBand = reference.SecondAngleBand(AngleBandAround(pp.rel2));
        const std::uint64_t* lengthBand = reference.LengthBand(LengthBandAround(pp.length));
        // All words at once and one test: most probe pairs have no candidate at all.
        std::uint64_t candidateWords[kEntryWords], any = 0;
        for (int w = 0; w < reference.words; ++w) {
            candidateWords[w] = nearLine[w] & angleBand[w] & secondAngleBand[w] & lengthBand[w];
            any |= candidateWords[w];
        }
        if (any == 0) continue;
        for (int w = 0; w < reference.words; ++w)
            for (std::uint64_t candidates = candidateWords[w]; candidates; candidates &= candidates - 1) {
                const int qi = w * 64 + std::countr_zero(candidates);
                const Pair& qp = reference.entries[qi];
                if (static_cast<unsigned>(qp.length - pp.length + 9) >= 19u) continue;
                const int a1 = DirectionDifference(pp.rel1, qp.rel1);
                if (a1 >= 6) continue;
                const int dl = std::abs(pp.length - qp.length);
                const int a2 = DirectionDifference(pp.rel2, qp.rel2);
                if (a2 >= 6) continue;
                static const DeviationRoots roots;
                const int dev = roots.root[a2 * a2 + dl * dl + a1 * a1];
                if (11 - dev < 0) continue;
                const MinutiaRecord &p1 = p.minutiae[pp.first], &p2 = p.minutiae[pp.second];
                const MinutiaRecord &q1 = q.minutiae[qp.first], &q2 = q.minutiae[qp.second];
                const int f1 = 30 - std::abs(p1.orientationSpread - q1.orientationSpread);
                const int f2 = 30 - std::abs(p2.orientationSpread - q2.orientationSpread);
                if (f1 < 0 || f2 < 0) continue;
                int weight = f1 * f2 * (11 - dev) * 100 / 900;
                if (p1.type != q1.type) weight = weight * 9 / 10;
                if (p2.type != q2.type) weight = weight * 9 / 10;
                if (weight <= 0) continue;
                const PairMatchEntry e{weight, pi, qi};
                if (matchCount < kMaxMatches) matches[matchCount++] = e;
                else matches[kMaxMatches - 1] = e;
                rotation[WrapNear(q1.angle - p1.angle)] += weight;
                rotation[WrapNear(q2.angle - p2.angle)] += weight;
                bestPerReference[qi] = std::max(bestPerReference[qi], weight);
                result.bestWeight = std::max(result.bestWeight, weight);
            }
    }
    long g = 0;
    for (int i = 0; i < h; ++i) g += bestPerReference[i];
    g /= 100;
    const long y = matchCount;
    if (trace) {
        trace->g = static_cast<int>(g);
        trace->h = h;
        trace->pairMatches = matchCount;
    }
    // Many matches of little weight each: chance agreement, given up.
    if (align && 2 * g < 5 * y && g < 3 * T) {
        result.score = std::min(Calibrate(Estimate(g, h)), T / 2 - 1);
        return done(MatchStage::EarlyEstimate);
    }
    result.score = Calibrate(Estimate(g, h));
    if (result.score < T) return done(MatchStage::EarlyEstimate);

    // Rotation: the weighted centre of the peak of the smoothed vote histogram.
    long smoothRotation[240];
    SmoothHistogram(rotation, 240, 4, 4, true, smoothRotation);
    const int peak = static_cast<int>(std::max_element(smoothRotation, smoothRotation + 240) - smoothRotation);
    const long e = smoothRotation[peak];
    const int rot = WrapDirection(PeakPosition(smoothRotation, 240, peak, 10, 9, e / 2, 2000, true));
    int cx, cy;
    {
        int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
        for (int i = 0; i < p.minutiaCount; ++i) {
            minX = std::min<int>(minX, p.minutiae[i].x);
            maxX = std::max<int>(maxX, p.minutiae[i].x);
            minY = std::min<int>(minY, p.minutiae[i].y);
            maxY = std::max<int>(maxY, p.minutiae[i].y);
        }
        cx = (minX + maxX) / 2;
        cy = (minY + maxY) / 2;
    }
    const Alignment turn{rot, cx, cy, 0, 0};
    if (trace) trace->rotation = rot;
    AlignRecord(p, turn);
    total = Compose(total, turn);

    // Translation votes of the pair matches that agree with the rotation.
    std::vector<long> histX(1600, 0), histY(1600, 0);
    std::fill(bestPerReference, bestPerReference + h, 0);
    int used = 0;
    for (const PairMatchEntry& m : std::span(matches, matchCount)) {
        if (used >= 500) break;
        const Pair &pp = probe[m.probe], &qp = reference.entries[m.reference];
        if (OrientationDifference(WrapOrientation(pp.line + rot), WrapOrientation(qp.line)) >= 6) continue;
        const MinutiaRecord &p1 = p.minutiae[pp.first], &p2 = p.minutiae[pp.second];
        const MinutiaRecord &q1 = q.minutiae[qp.first], &q2 = q.minutiae[qp.second];
        const int t1x = q1.x - p1.x, t1y = q1.y - p1.y, t2x = q2.x - p2.x, t2y = q2.y - p2.y;
        if (std::abs(t1x - t2x) > 10 || std::abs(t1y - t2y) > 10) continue;
        const int mx = (t1x + t2x) / 2, my = (t1y + t2y) / 2;
        if (mx <= -800 || mx >= 800 || my <= -800 || my >= 800) continue;
        histX[mx + 800] += m.weight;
        histY[my + 800] += m.weight;
        bestPerReference[m.reference] = std::max(bestPerReference[m.reference], m.weight);
        ++used;
    }
    long g2 = 0;
    for (int i = 0; i < h; ++i) g2 += bestPerReference[i];
    g2 /= 100;
    result.score = Calibrate(Estimate(g2, h));
    if (result.score < T || used == 0) return done(used == 0 ? MatchStage::Rotation : MatchStage::Translation);

    auto translation = [&](const std::vector<long>& hist) {
        std::vector<long> sm(hist.size());
        SmoothHistogram(hist.data(), 1600, 5, 4, false, sm.data());
        const int pk = static_cast<int>(std::max_element(sm.begin(), sm.end()) - sm.begin());
        return PeakPosition(sm.data(), 1600, pk, 10, 10, sm[pk] * 2 / 3, 0, false) - 800;
    };
    const Alignment move{0, 0, 0, translation(histX), translation(histY)};
    AlignRecord(p, move);
    total = Compose(total, move);
    if (trace) {
        trace->tx = move.tx;
        trace->ty = move.ty;
    }

    std::vector<std::uint8_t> alignedGrid(std::max(cells, 1), kNoGridOrientation);
    int J = 0;
    std::vector<bool> common(std::max(cells, 1), false);
    int commonCells = 0;
    if (gridsComparable) {
        AlignGrid(p, total, alignedGrid.data());
        if (flavor == ScoreFlavor::Template) J = GridSimilarity(alignedGrid.data(), q.grid, cells, 30, 6);
        for (int i = 0; i < cells; ++i) {
            common[i] = alignedGrid[i] < 120 && q.grid[i] < 120;
            commonCells += common[i];
        }
        // Prints that overlap too little for the grid measure are still told by the flow
        // where they do overlap, when that is a fair piece of a print.
        if (flavor == ScoreFlavor::Template && J == 0 && commonCells >= kSmallOverlapCells)
            J = GridSimilarity(alignedGrid.data(), q.grid, cells, 30, cells);
    }
    auto inCommon = [&](const FeatureRecord& r, const MinutiaRecord& m) {
        if (!gridsComparable) return true;
        const int c = MinutiaCell(r, m);
        return c >= 0 && c < cells && common[c];
    };

    // Consistent pair matches inside the common area: each reference pair counts once.
    std::fill(bestPerReference, bestPerReference + h, 0);
    std::vector<bool> matchedP(p.minutiaCount, false);
    for (const PairMatchEntry& m : std::span(matches, matchCount)) {
        const Pair &pp = probe[m.probe], &qp = reference.entries[m.reference];
        const MinutiaRecord &p1 = p.minutiae[pp.first], &p2 = p.minutiae[pp.second];
        const MinutiaRecord &q1 = q.minutiae[qp.first], &q2 = q.minutiae[qp.second];
        if (!inCommon(p, p1) || !inCommon(p, p2) || !inCommon(q, q1) || !inCommon(q, q2)) continue;
        if (Sq(p1.x - q1.x) + Sq(p1.y - q1.y) > 256 || Sq(p2.x - q2.x) + Sq(p2.y - q2.y) > 256) continue;
        if (DirectionDifference(p1.angle, q1.angle) > 16 || DirectionDifference(p2.angle, q2.angle) > 16) continue;
        bestPerReference[m.reference] = std::max(bestPerReference[m.reference], m.weight);
        matchedP[pp.first] = matchedP[pp.second] = true;
    }
    long R = 0;
    for (int i = 0; i < h; ++i) R += bestPerReference[i];
    R /= 100;
    const int matched = static_cast<int>(std::count(matchedP.begin(), matchedP.end(), true));
    const int smaller = std::min<int>(p.minutiaCount, q.minutiaCount);

    if (trace) {
        trace->R = static_cast<int>(R);
        trace->J = J;
        trace->matched = matched;
        trace->smaller = smaller;
    }
    if (R < T / 2) {
        result.score = static_cast<int>(R);
        return done(MatchStage::CommonArea);
    }
    if (state.overlap < 0) state.overlap = commonCells * 256 / 100;
    const int A = state.overlap;
    if (trace) trace->A = A;
    if (A > 1700) {
        result.score = 2 * T;
        return done(MatchStage::OverlapCap);
    }
    const int V = 255 - std::abs(p.ridgeDensity - q.ridgeDensity);
    const int I = h;
    if (trace) {
        trace->V = V;
        trace->I = I;
    }
    FinalScoreInputs in;
    in.T = T;
    in.R = R;
    in.A = A;
    in.I = I;
    in.V = V;
    in.J = J;
    in.matched = matched;
    in.smaller = smaller;
    in.ridgePeriod[0] = p.ridgePeriod;
    in.ridgePeriod[1] = q.ridgePeriod;
    in.patternClass[0] = p.patternClass;
    in.patternClass[1] = q.patternClass;
    if (flavor == ScoreFlavor::Template) {
        const int cp = SoleCore(p), cq = SoleCore(q);
        if (cp >= 0 && cq >= 0) {
            const SingularPoint &a = p.singular[cp], &b = q.singular[cq];
            in.coreDistance = IntSqrt(Sq(a.x - b.x) + Sq(a.y - b.y));
            for (int i = 0; i < p.minutiaCount; ++i) {
                const MinutiaRecord& m = p.minutiae[i];
                if (!inCommon(p, m) || Sq(m.x - a.x) + Sq(m.y - a.y) > kCoreRadius * kCoreRadius) continue;
                ++in.nearCore;
                in.matchedNearCore += matchedP[i];
            }
        }
    }
    const FinalScore fs = flavor == ScoreFlavor::Template ? TemplateFinalScore(in) : PlainFinalScore(in);
    result.score = fs.score;
    if (trace) {
        trace->f = fs.f;
        const long calibrated = Calibrate(fs.f ? R * fs.f / I : R);
        if (calibrated > 0) trace->factorPercent = static_cast<int>(100 * result.score / calibrated);
    }
    return done(fs.strong ? MatchStage::StrongMatch : MatchStage::FinalScore);
}

}  // namespace vz::fp
