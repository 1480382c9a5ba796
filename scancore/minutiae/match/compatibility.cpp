// Pattern-class compatibility: pairs of classes that cannot come from one finger.
#include <algorithm>
#include <cstdlib>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {

namespace {

int Sq(int v) { return v * v; }

struct Singulars {
    int core = -1, delta = -1;  // the first of each, by index
    explicit Singulars(const FeatureRecord& r) {
        for (int i = 0; i < std::min<int>(r.singularCount, kMaxSingular); ++i) {
            if (r.singular[i].isCore && core < 0) core = i;
            if (!r.singular[i].isCore && delta < 0) delta = i;
        }
    }
};

// Distance from the first core to the first delta, or -1.
int CoreToDelta(const FeatureRecord& r) {
    const Singulars s(r);
    if (s.core < 0 || s.delta < 0) return -1;
    const SingularPoint &c = r.singular[s.core], &d = r.singular[s.delta];
    return IntSqrt(Sq(c.x - d.x) + Sq(c.y - d.y));
}

// Whether some core-to-delta distance of p and some of q differ by at most `margin`, or
// either record lacks a core or a delta. Prints often hold a spurious point beside the
// real ones, so any pairing that agrees will do.
bool SomeCoreToDeltaAgrees(const FeatureRecord& p, const FeatureRecord& q, int margin) {
    auto distances = [](const FeatureRecord& r, int* out) {
        int n = 0;
        const int count = std::min<int>(r.singularCount, kMaxSingular);
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j)
                if (r.singular[i].isCore && !r.singular[j].isCore)
                    out[n++] = IntSqrt(Sq(r.singular[i].x - r.singular[j].x) + Sq(r.singular[i].y - r.singular[j].y));
        return n;
    };
    int dp[kMaxSingular * kMaxSingular], dq[kMaxSingular * kMaxSingular];
    const int np = distances(p, dp), nq = distances(q, dq);
    if (np == 0 || nq == 0) return true;
    for (int i = 0; i < np; ++i)
        for (int j = 0; j < nq; ++j)
            if (std::abs(dp[i] - dq[j]) <= margin) return true;
    return false;
}

// The first two singular points closer than 40 pixels: one of them is likely noise, and
// the class built on them says little.
bool CrowdedSingulars(const FeatureRecord& r) {
    if (r.singularCount < 2) return false;
    return Sq(r.singular[0].x - r.singular[1].x) + Sq(r.singular[0].y - r.singular[1].y) < 1600;
}

// How far the minutiae reach from the first core: where a delta at a greater distance
// would lie outside what the print shows.
int ReachFromCore(const FeatureRecord& r) {
    const Singulars s(r);
    if (s.core < 0) return -1;
    int reach = 0;
    for (int i = 0; i < r.minutiaCount; ++i)
        reach = std::max(reach, Sq(r.minutiae[i].x - r.singular[s.core].x) + Sq(r.minutiae[i].y - r.singular[s.core].y));
    return IntSqrt(reach);
}

// The loop class (4 or 5) that the delta of a class-7 print stands for: the side of its
// core's direction on which the extractor's loops of that class have theirs; 0 when the
// delta lies straight behind the core, off to the side, or there is none.
int LoopSideOfDelta(const FeatureRecord& r) {
    const Singulars s(r);
    if (s.core < 0 || s.delta < 0) return 0;
    const SingularPoint &c = r.singular[s.core], &d = r.singular[s.delta];
    const int side = WrapDirection(DirectionBetween(d.x, d.y, c.x, c.y) - c.direction);
    const int off = DirectionDifference(side, 0);
    if (off < 10 || off >= 81) return 0;
    return side < 120 ? 4 : 5;
}

// Core-to-delta distances of loop-like prints, and a delta one print shows where the
// other print reaches without one.
bool SingularDistancesAgree(const FeatureRecord& p, const FeatureRecord& q, int lo, int hi) {
    const int dp = CoreToDelta(p), dq = CoreToDelta(q);
    // An undecided class 8 is looser than a loop against a loop.
    const int margin = hi == 8 ? 40 : 25;
    if (dp >= 0 && dq >= 0) return SomeCoreToDeltaAgrees(p, q, margin);
    const FeatureRecord& with = dp >= 0 ? p : q;
    const FeatureRecord& without = dp >= 0 ? q : p;
    const int d = std::max(dp, dq);
    if (d < 0 || Singulars(without).core < 0) return true;
    // The other print's minutiae reach well past where the delta would be, with margin
    // for a delta missed near the edge of the finger area.
    (void)with;
    (void)lo;
    return ReachFromCore(without) <= d + 5 + margin;
}

}  // namespace

bool RecordsCompatible(const FeatureRecord& p, const FeatureRecord& q) {
    if (p.patternClass == q.patternClass) return true;
    if (p.minutiaCount == 0 || q.minutiaCount == 0) return false;
    const int qp = MeanMinutiaQuality(p), qq = MeanMinutiaQuality(q);
    if (std::min(qp, qq) <= 35 && std::max(qp, qq) <= 41) return true;
    const int lo = std::min(p.patternClass, q.patternClass), hi = std::max(p.patternClass, q.patternClass);
    // A print without a found core, or an undecided class, says nothing about the other.
    if (hi >= kClassNoCore || lo == 3) return true;
    if (lo <= 2) {
        if (hi == 8) return true;
        return SomeCoreToDeltaAgrees(p, q, 55);
    }
    // lo is 4..8 here, and hi 5..9.
    if (lo == 4 && (hi == 5 || hi == 6)) return false;
    if (lo == 5 && hi == 6) return false;
    if (lo == 6 && hi == 7) return false;
    if (hi > 8) return true;
    if (lo == 4 || lo == 5) {
        if (hi == 7) {
            const FeatureRecord& arch = p.patternClass == 7 ? p : q;
            const int side = LoopSideOfDelta(arch);
            if (side != 0 && side != lo) return false;
        }
    }
    if (CrowdedSingulars(p) || CrowdedSingulars(q)) return true;
    return SingularDistancesAgree(p, q, lo, hi);
}

}  // namespace vz::fp
