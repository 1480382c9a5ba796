// Minutia-pair matching: pairs of minutiae described by length and the two angles
// relative to their connecting line are compared between the records; matching pairs
// vote for a rotation and a translation, and the pairs that agree with both make the score.
// The stages run in this order, each returning what the next one needs:
//   pair index -> votes -> rotation -> translation -> common-area cut -> grouping -> score
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <span>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/match/final_score.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/match/pair_index.h"

namespace vz::fp {

namespace {

int Sq(int v) { return v * v; }

// Orientation grid cells hold 0..119; anything else is a cell without ridges.
bool HoldsOrientation(std::uint8_t cell) { return cell < 120; }

// ---- Singular-point pre-alignment ----------------------------------------------------

// Minutiae this close in place and direction agree under a trial alignment; loose enough
// for the shift a singular point found a few pixels off gives.
constexpr int kPreAlignDistance = 10;
constexpr int kPreAlignAngle = 7;
// The grids must agree this well before the singular points are trusted to seed the
// alignment: a core found on the wrong ridge would otherwise send the votes astray.
constexpr int kPreAlignGridAbove = 80;
constexpr int kGridTolerance = 30;        // orientation units a grid cell may be off before it counts as a miss
constexpr int kPreAlignOverlapDivisor = 5;  // a fifth of the cells must overlap for the grid measure

// The alignment of p onto q by their singular points under which most minutiae agree,
// and how many do (0: none).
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
        const int agree = AgreeingMinutiae(moved, q, kPreAlignDistance, kPreAlignAngle, false);
        if (agree > best) {
            best = agree;
            out = al;
        }
    }
    return best;
}

// Aligns p onto q by the singular points when the grids agree under it, and says so.
bool PreAlign(FeatureRecord& p, const FeatureRecord& q, int cells, AttemptTrace& seen, bool traced, Alignment& pre) {
    const int agree = SingularPreAlignment(p, q, pre);
    if (!agree) return false;
    std::uint8_t grid[kGridCells];
    AlignGrid(p, pre, grid);
    const int similarity = GridSimilarity(grid, q.grid, cells, kGridTolerance, kPreAlignOverlapDivisor);
    seen.preAgree = agree;
    seen.preGrid = similarity;
    seen.preRotation = pre.rotation;
    seen.preTx = pre.tx;
    seen.preTy = pre.ty;
    if (traced)
        for (int i = 0; i < cells; ++i) seen.preOverlap += HoldsOrientation(grid[i]) && HoldsOrientation(q.grid[i]);
    if (similarity <= kPreAlignGridAbove) return false;
    AlignRecord(p, pre);
    seen.prealigned = true;
    return true;
}

// ---- Votes: every probe pair against its candidate reference pairs -----------------

// D, the deviation of two pairs, is at most 11 within the tolerances (the root of
// 5² + 9² + 5²): a pair at the edge of all three weighs nothing.
constexpr int kDeviationScale = 11;
// Minutiae whose orientation spread differs this much lie in regions of different
// quality; a pair with such an end weighs nothing.
constexpr int kSpreadScale = 30;
// An ending seen as a bifurcation is common (a ridge broken or joined by pressure), so a
// type change costs a tenth of the weight, not the match.
constexpr int kTypeChangeTenths = 9;
// The list the later stages walk; a print of 50 minutiae rarely reaches it, and past it
// the last entry is overwritten rather than the list grown.
constexpr int kMaxMatches = 1000;
// Weights are kept in hundredths so that the products above lose no match to rounding.
constexpr int kWeightUnit = 100;

// Rounded square roots of the deviations a pair comparison can meet (at most 5² + 9² + 5²).
struct DeviationRoots {
    int root[132];
    DeviationRoots() {
        for (int v = 0; v < 132; ++v) root[v] = IntSqrt(v);
    }
};

// One probe pair matching one reference entry.
struct PairMatchEntry {
    int weight;  // hundredths
    int probe, reference;
};

// The best weight each reference entry takes part in: an entry matched by many probe
// pairs counts once, so that one distinctive pair cannot outvote the rest.
struct BestPerEntry {
    int best[kMaxReferenceEntries];
    int entries = 0;
    void Reset(int n) {
        entries = n;
        std::fill(best, best + n, 0);
    }
    void Offer(int entry, int weight) { best[entry] = std::max(best[entry], weight); }
    long Sum() const {  // whole units
        long sum = 0;
        for (int i = 0; i < entries; ++i) sum += best[i];
        return sum / kWeightUnit;
    }
};

struct PairVotes {
    PairMatchEntry matches[kMaxMatches];
    int matchCount = 0;
    long rotation[kTurn] = {};  // summed weights by the angle difference of the pairs' ends
    long weight = 0;            // best weight per reference entry, summed (whole units)
    int bestWeight = 0;         // best single pair weight (hundredths)
};

// The weight (hundredths) of a probe pair against a reference pair, 0 when they do not match.
inline int PairWeight(const FeatureRecord& p, const FeatureRecord& q, const MinutiaPair& pp, const MinutiaPair& qp) {
    if (static_cast<unsigned>(qp.length - pp.length + kPairLengthWithin) >= 2u * kPairLengthWithin + 1) return 0;
    const int firstAngle = DirectionDifference(pp.firstAngle, qp.firstAngle);
    if (firstAngle >= kPairAngleBelow) return 0;
    const int length = std::abs(pp.length - qp.length);
    const int secondAngle = DirectionDifference(pp.secondAngle, qp.secondAngle);
    if (secondAngle >= kPairAngleBelow) return 0;
    static const DeviationRoots roots;
    const int deviation = roots.root[secondAngle * secondAngle + length * length + firstAngle * firstAngle];
    if (kDeviationScale - deviation < 0) return 0;
    const MinutiaRecord &p1 = p.minutiae[pp.first], &p2 = p.minutiae[pp.second];
    const MinutiaRecord &q1 = q.minutiae[qp.first], &q2 = q.minutiae[qp.second];
    const int spread1 = kSpreadScale - std::abs(p1.orientationSpread - q1.orientationSpread);
    const int spread2 = kSpreadScale - std::abs(p2.orientationSpread - q2.orientationSpread);
    if (spread1 < 0 || spread2 < 0) return 0;
    int weight = spread1 * spread2 * (kDeviationScale - deviation) * kWeightUnit / (kSpreadScale * kSpreadScale);
    if (p1.type != q1.type) weight = weight * kTypeChangeTenths / 10;
    if (p2.type != q2.type) weight = weight * kTypeChangeTenths / 10;
    return weight;
}

void CompareAllPairs(const FeatureRecord& p, const FeatureRecord& q, const ProbePairs& probe, const ReferencePairs& reference,
                     BestPerEntry& best, PairVotes& votes) {
    best.Reset(reference.count);
    for (int pi = 0; pi < probe.count; ++pi) {
        const MinutiaPair& pp = probe.pairs[pi];
        std::uint64_t candidateWords[kEntryWords];
        if (!reference.Candidates(pp, candidateWords)) continue;
        for (int w = 0; w < reference.words; ++w)
            for (std::uint64_t candidates = candidateWords[w]; candidates; candidates &= candidates - 1) {
                const int qi = w * 64 + std::countr_zero(candidates);
                const MinutiaPair& qp = reference.entries[qi];
                const int weight = PairWeight(p, q, pp, qp);
                if (weight <= 0) continue;
                const PairMatchEntry e{weight, pi, qi};
                if (votes.matchCount < kMaxMatches) votes.matches[votes.matchCount++] = e;
                else votes.matches[kMaxMatches - 1] = e;
                // Each end votes for the turn that carries its probe minutia onto the reference one.
                votes.rotation[WrapNear(q.minutiae[qp.first].angle - p.minutiae[pp.first].angle)] += weight;
                votes.rotation[WrapNear(q.minutiae[qp.second].angle - p.minutiae[pp.second].angle)] += weight;
                best.Offer(qi, weight);
                votes.bestWeight = std::max(votes.bestWeight, weight);
            }
    }
    votes.weight = best.Sum();
}

// ---- Estimates from the summed weight ------------------------------------------------

// Large references make more chance matches: the weight is taken per hundred entries,
// and a small reference is not raised.
constexpr int kEntriesPerEstimate = 100;
long WeightEstimate(long weight, int entries) {
    return entries > kEntriesPerEstimate ? 2 * kEntriesPerEstimate * weight / entries : 2 * weight;
}
int EstimatedScore(long weight, int entries) { return static_cast<int>(Calibrate(WeightEstimate(weight, entries))); }

// Many matches of little weight each (under 2.5 on average) and little weight in all
// (under three thresholds): chance agreement between unrelated prints.
constexpr int kChanceMeanWeightHalves = 5;
constexpr int kChanceThresholds = 3;
bool ChanceAgreement(const PairVotes& votes, int threshold) {
    return 2 * votes.weight < kChanceMeanWeightHalves * static_cast<long>(votes.matchCount) &&
           votes.weight < kChanceThresholds * threshold;
}

// ---- Rotation: the centre of the peak of the smoothed vote histogram -----------------

// Nine bins (13.5 degrees) of smoothing: the ends' angle differences of one true
// rotation scatter by about that much.
constexpr int kRotationSmoothing = 4;  // bins each side
constexpr int kRotationPeakBelow = 10, kRotationPeakAbove = 9;
// Bins below this (hundredths) are chance votes and do not pull the centre.
constexpr long kRotationLeastVote = 2000;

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

// The turn of p about the centre of its minutiae (the middle of their bounding box).
Alignment EstimateRotation(const PairVotes& votes, const FeatureRecord& p) {
    long smooth[kTurn];
    SmoothHistogram(votes.rotation, kTurn, kRotationSmoothing, kRotationSmoothing, true, smooth);
    const int peak = static_cast<int>(std::max_element(smooth, smooth + kTurn) - smooth);
    const int rotation = WrapDirection(
        PeakPosition(smooth, kTurn, peak, kRotationPeakBelow, kRotationPeakAbove, smooth[peak] / 2, kRotationLeastVote, true));
    int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
    for (int i = 0; i < p.minutiaCount; ++i) {
        minX = std::min<int>(minX, p.minutiae[i].x);
        maxX = std::max<int>(maxX, p.minutiae[i].x);
        minY = std::min<int>(minY, p.minutiae[i].y);
        maxY = std::max<int>(maxY, p.minutiae[i].y);
    }
    return {rotation, (minX + maxX) / 2, (minY + maxY) / 2, 0, 0};
}

// ---- Translation: votes of the pair matches that agree with the rotation -------------

// Once turned, a true match's lines lie within this many orientation units.
constexpr int kTurnedLineBelow = 6;
// Both ends of a true match move by nearly the same vector; a pair whose ends disagree by
// more is bent by distortion or matched by chance.
constexpr int kEndsMoveWithin = 10;
constexpr int kTranslationRange = 800;  // either way; prints are far smaller
constexpr int kTranslationBins = 2 * kTranslationRange;
// A bound on the work only: far more than a clear peak needs, and more matches than the
// sample prints ever make (at most about 250).
constexpr int kMaxTranslationVotes = 500;
// Ten bins of smoothing for the few pixels a true move scatters by; the centre is taken
// over the bins above two thirds of the peak, ten either side.
constexpr int kTranslationSmoothBefore = 5, kTranslationSmoothAfter = 4;
constexpr int kTranslationPeakWithin = 10;

struct TranslationVotes {
    std::vector<long> x = std::vector<long>(kTranslationBins, 0), y = std::vector<long>(kTranslationBins, 0);
    long weight = 0;  // best weight per reference entry among the matches used (whole units)
    int used = 0;
};

// p has been turned: its minutiae are compared where they now lie.
void VoteTranslation(const PairVotes& votes, const ProbePairs& probe, const ReferencePairs& reference, const FeatureRecord& p,
                     const FeatureRecord& q, int rotation, BestPerEntry& best, TranslationVotes& out) {
    best.Reset(reference.count);
    for (const PairMatchEntry& m : std::span(votes.matches, votes.matchCount)) {
        if (out.used >= kMaxTranslationVotes) break;
        const MinutiaPair &pp = probe.pairs[m.probe], &qp = reference.entries[m.reference];
        if (OrientationDifference(WrapOrientation(pp.line + rotation), WrapOrientation(qp.line)) >= kTurnedLineBelow) continue;
        const MinutiaRecord &p1 = p.minutiae[pp.first], &p2 = p.minutiae[pp.second];
        const MinutiaRecord &q1 = q.minutiae[qp.first], &q2 = q.minutiae[qp.second];
        const int firstX = q1.x - p1.x, firstY = q1.y - p1.y, secondX = q2.x - p2.x, secondY = q2.y - p2.y;
        if (std::abs(firstX - secondX) > kEndsMoveWithin || std::abs(firstY - secondY) > kEndsMoveWithin) continue;
        const int moveX = (firstX + secondX) / 2, moveY = (firstY + secondY) / 2;
        if (moveX <= -kTranslationRange || moveX >= kTranslationRange || moveY <= -kTranslationRange || moveY >= kTranslationRange)
            continue;
        out.x[moveX + kTranslationRange] += m.weight;
        out.y[moveY + kTranslationRange] += m.weight;
        best.Offer(m.reference, m.weight);
        ++out.used;
    }
    out.weight = best.Sum();
}

int PeakTranslation(const std::vector<long>& votes) {
    std::vector<long> smooth(votes.size());
    SmoothHistogram(votes.data(), kTranslationBins, kTranslationSmoothBefore, kTranslationSmoothAfter, false, smooth.data());
    const int peak = static_cast<int>(std::max_element(smooth.begin(), smooth.end()) - smooth.begin());
    return PeakPosition(smooth.data(), kTranslationBins, peak, kTranslationPeakWithin, kTranslationPeakWithin,
                        smooth[peak] * 2 / 3, 0, false) -
           kTranslationRange;
}

// ---- Common-area cut: the grid cells where both prints hold ridges -------------------

// The grid measure wants a sixth of the grid in common; prints that overlap less are still
// told by their flow where they do overlap when that is a fair piece of a print (48 cells).
constexpr int kGridOverlapDivisor = 6;
constexpr int kSmallOverlapCells = 48;

struct CommonArea {
    bool comparable = false;  // both grids of one size: otherwise every minutia counts as inside
    int cols = 0, cells = 0;
    bool inside[kGridCells];
    int cellCount = 0;
    int gridSimilarity = 0;  // of the aligned grids, tagged templates only

    bool Holds(const FeatureRecord& r, const MinutiaRecord& m) const {
        if (!comparable) return true;
        if (m.x < 0 || m.y < 0) return false;
        const int col = m.x / 16, row = m.y / 16;
        if (col >= r.gridCols || row >= r.gridRows) return false;
        const int cell = row * r.gridCols + col;
        return cell < cells && inside[cell];
    }
};

// `total` carries p's grid, still in p's original frame, to where p's minutiae now lie.
void CutToCommonArea(const FeatureRecord& p, const FeatureRecord& q, const Alignment& total, bool comparable, ScoreFlavor flavor,
                     CommonArea& out) {
    out.comparable = comparable;
    if (!comparable) return;
    out.cells = q.gridCols * q.gridRows;
    std::uint8_t aligned[kGridCells];
    AlignGrid(p, total, aligned);
    const bool tagged = flavor == ScoreFlavor::Template;
    if (tagged) out.gridSimilarity = GridSimilarity(aligned, q.grid, out.cells, kGridTolerance, kGridOverlapDivisor);
    for (int i = 0; i < out.cells; ++i) {
        out.inside[i] = HoldsOrientation(aligned[i]) && HoldsOrientation(q.grid[i]);
        out.cellCount += out.inside[i];
    }
    if (tagged && out.gridSimilarity == 0 && out.cellCount >= kSmallOverlapCells)
        out.gridSimilarity = GridSimilarity(aligned, q.grid, out.cells, kGridTolerance, out.cells);
}

// ---- Grouping: the pair matches consistent with the alignment ------------------------

// Under the found alignment both ends of a true match lie within 16 pixels and 16
// direction units (24 degrees) of their partners; the rest agreed by chance.
constexpr int kConsistentDistanceSq = 16 * 16;
constexpr int kConsistentAngle = 16;

struct MatchGroups {
    long rawResult = 0;             // best weight per reference entry of the consistent matches (whole units)
    bool matched[kMaxMinutiae] = {};  // p's minutiae in a consistent match
    int matchedCount = 0;
};

void GroupConsistentMatches(const PairVotes& votes, const ProbePairs& probe, const ReferencePairs& reference,
                            const FeatureRecord& p, const FeatureRecord& q, const CommonArea& area, BestPerEntry& best,
                            MatchGroups& out) {
    best.Reset(reference.count);
    for (const PairMatchEntry& m : std::span(votes.matches, votes.matchCount)) {
        const MinutiaPair &pp = probe.pairs[m.probe], &qp = reference.entries[m.reference];
        const MinutiaRecord &p1 = p.minutiae[pp.first], &p2 = p.minutiae[pp.second];
        const MinutiaRecord &q1 = q.minutiae[qp.first], &q2 = q.minutiae[qp.second];
        if (!area.Holds(p, p1) || !area.Holds(p, p2) || !area.Holds(q, q1) || !area.Holds(q, q2)) continue;
        if (Sq(p1.x - q1.x) + Sq(p1.y - q1.y) > kConsistentDistanceSq || Sq(p2.x - q2.x) + Sq(p2.y - q2.y) > kConsistentDistanceSq)
            continue;
        if (DirectionDifference(p1.angle, q1.angle) > kConsistentAngle || DirectionDifference(p2.angle, q2.angle) > kConsistentAngle)
            continue;
        best.Offer(m.reference, m.weight);
        out.matched[pp.first] = out.matched[pp.second] = true;
    }
    out.rawResult = best.Sum();
    out.matchedCount = static_cast<int>(std::count(out.matched, out.matched + std::min<int>(p.minutiaCount, kMaxMinutiae), true));
}

// ---- Score ---------------------------------------------------------------------------

// The overlap measure: common cells in 256ths of a hundred. Beyond the cap two prints
// share so much ridge flow that the match stands whatever the weights say.
int OverlapMeasure(int commonCells) { return commonCells * 256 / 100; }
constexpr int kOverlapCap = 1700;
constexpr int kDensityScale = 255;  // ridge densities are bytes

// The index of the record's only core (or only delta), or -1 when it has none or several.
int SoleSingular(const FeatureRecord& r, bool core) {
    int found = -1;
    for (int i = 0; i < std::min<int>(r.singularCount, kMaxSingular); ++i)
        if (static_cast<bool>(r.singular[i].isCore) == core) {
            if (found >= 0) return -1;
            found = i;
        }
    return found;
}

// A singular point of one kind that each record has once: how far the two lie apart once
// aligned, and how many of p's minutiae near its point were matched. The tagged path looks
// at the cores; the plain one at the deltas too where the records share no core.
void MeasureAroundSingularPoints(const FeatureRecord& p, const FeatureRecord& q, const CommonArea& area,
                                 const MatchGroups& groups, ScoreFlavor flavor, FinalScoreInputs& in) {
    int sp = SoleSingular(p, true), sq = SoleSingular(q, true);
    if ((sp < 0 || sq < 0) && flavor == ScoreFlavor::Plain) {
        sp = SoleSingular(p, false);
        sq = SoleSingular(q, false);
    }
    if (sp < 0 || sq < 0) return;
    const SingularPoint &a = p.singular[sp], &b = q.singular[sq];
    in.singularDistance = IntSqrt(Sq(a.x - b.x) + Sq(a.y - b.y));
    for (int i = 0; i < p.minutiaCount; ++i) {
        const MinutiaRecord& m = p.minutiae[i];
        if (!area.Holds(p, m) || Sq(m.x - a.x) + Sq(m.y - a.y) > kSingularRadius * kSingularRadius) continue;
        ++in.nearSingular;
        in.matchedNearSingular += groups.matched[i];
    }
}

// Writes how an attempt ended into the trace, when there is one.
class AttemptLog {
public:
    AttemptLog(ComparisonState& state, bool align) {
        if (state.trace && state.trace->attemptCount < 3) {
            trace_ = &state.trace->attempts[state.trace->attemptCount++];
            trace_->align = align;
        }
    }
    bool traced() const { return trace_ != nullptr; }
    AttemptTrace& seen() { return trace_ ? *trace_ : scratch_; }
    // An attempt given up before the alignment was found returns half its estimate, so
    // that it cannot outscore one that got further.
    AttemptResult End(MatchStage stage, AttemptResult result) {
        if (stage == MatchStage::EarlyEstimate || stage == MatchStage::Rotation || stage == MatchStage::Translation)
            result.score /= 2;
        seen().stage = stage;
        seen().score = result.score;
        return result;
    }

private:
    AttemptTrace* trace_ = nullptr;
    AttemptTrace scratch_;
};

}  // namespace

AttemptResult PairMatch(FeatureRecord& p, const FeatureRecord& q, bool align, int threshold, ScoreFlavor flavor,
                        ComparisonState& state) {
    AttemptLog log(state, align);
    AttemptTrace& seen = log.seen();
    AttemptResult result;
    const int cells = q.gridCols * q.gridRows;
    const bool gridsComparable = p.gridCols == q.gridCols && p.gridRows == q.gridRows && cells > 0 && cells <= kGridCells;
    // Aligning p moves its minutiae and singular points only: its grid stays in p's
    // original frame, which the grid measures below start from.
    Alignment total;  // from p's original frame to its current one

    ReferencePairs reference;
    BuildReferencePairs(q, reference);
    if (Alignment pre; align && gridsComparable && PreAlign(p, q, cells, seen, log.traced(), pre)) total = Compose(total, pre);
    ProbePairs probe;
    BuildProbePairs(p, reference.longest, probe);
    if (reference.count == 0 || probe.count == 0) return log.End(MatchStage::NoPairs, result);

    BestPerEntry best;
    PairVotes votes;
    CompareAllPairs(p, q, probe, reference, best, votes);
    result.bestWeight = votes.bestWeight;
    seen.pairWeight = static_cast<int>(votes.weight);
    seen.referenceEntries = reference.count;
    seen.pairMatches = votes.matchCount;
    if (align && ChanceAgreement(votes, threshold)) {
        result.score = std::min(EstimatedScore(votes.weight, reference.count), threshold / 2 - 1);
        return log.End(MatchStage::EarlyEstimate, result);
    }
    result.score = EstimatedScore(votes.weight, reference.count);
    if (result.score < threshold) return log.End(MatchStage::EarlyEstimate, result);

    const Alignment turn = EstimateRotation(votes, p);
    seen.rotation = turn.rotation;
    AlignRecord(p, turn);
    total = Compose(total, turn);

    TranslationVotes moves;
    VoteTranslation(votes, probe, reference, p, q, turn.rotation, best, moves);
    result.score = EstimatedScore(moves.weight, reference.count);
    if (moves.used == 0) return log.End(MatchStage::Rotation, result);
    if (result.score < threshold) return log.End(MatchStage::Translation, result);
    const Alignment move{0, 0, 0, PeakTranslation(moves.x), PeakTranslation(moves.y)};
    AlignRecord(p, move);
    total = Compose(total, move);
    seen.tx = move.tx;
    seen.ty = move.ty;

    CommonArea area;
    CutToCommonArea(p, q, total, gridsComparable, flavor, area);
    MatchGroups groups;
    GroupConsistentMatches(votes, probe, reference, p, q, area, best, groups);
    const int smaller = std::min<int>(p.minutiaCount, q.minutiaCount);
    seen.rawResult = static_cast<int>(groups.rawResult);
    seen.gridSimilarity = area.gridSimilarity;
    seen.matched = groups.matchedCount;
    seen.smaller = smaller;
    if (groups.rawResult < threshold / 2) {
        result.score = static_cast<int>(groups.rawResult);
        return log.End(MatchStage::CommonArea, result);
    }

    if (state.overlap < 0) state.overlap = OverlapMeasure(area.cellCount);
    seen.overlap = state.overlap;
    if (state.overlap > kOverlapCap) {
        result.score = 2 * threshold;
        return log.End(MatchStage::OverlapCap, result);
    }
    FinalScoreInputs in;
    in.T = threshold;
    in.R = groups.rawResult;
    in.A = state.overlap;
    in.I = reference.count;
    in.V = kDensityScale - std::abs(p.ridgeDensity - q.ridgeDensity);
    in.J = area.gridSimilarity;
    in.matched = groups.matchedCount;
    in.smaller = smaller;
    in.ridgePeriod[0] = p.ridgePeriod;
    in.ridgePeriod[1] = q.ridgePeriod;
    in.patternClass[0] = p.patternClass;
    in.patternClass[1] = q.patternClass;
    seen.densityAgreement = in.V;
    MeasureAroundSingularPoints(p, q, area, groups, flavor, in);
    const FinalScore fs = flavor == ScoreFlavor::Template ? TemplateFinalScore(in) : PlainFinalScore(in);
    result.score = fs.score;
    seen.factor = fs.f;
    if (log.traced()) {
        const long calibrated = Calibrate(fs.f ? in.R * fs.f / in.I : in.R);
        if (calibrated > 0) seen.factorPercent = static_cast<int>(100 * result.score / calibrated);
    }
    return log.End(fs.strong ? MatchStage::StrongMatch : MatchStage::FinalScore, result);
}

}  // namespace vz::fp
