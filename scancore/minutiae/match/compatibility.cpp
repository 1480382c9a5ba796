// Pattern-class compatibility: pairs of classes that cannot come from one finger.
#include <algorithm>
#include <cstdlib>

#include "scancore/minutiae/common/direction.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {

namespace {

// Distance from the first core to the first delta, or -1.
int CoreToDelta(const FeatureRecord& r) {
    int core = -1, delta = -1;
    for (int i = 0; i < r.singularCount; ++i) {
        if (r.singular[i].isCore && core < 0) core = i;
        if (!r.singular[i].isCore && delta < 0) delta = i;
    }
    if (core < 0 || delta < 0) return -1;
    const int dx = r.singular[core].x - r.singular[delta].x, dy = r.singular[core].y - r.singular[delta].y;
    return IntSqrt(dx * dx + dy * dy);
}

}  // namespace

bool RecordsCompatible(const FeatureRecord& p, const FeatureRecord& q) {
    if (p.patternClass == q.patternClass) return true;
    if (p.minutiaCount == 0 || q.minutiaCount == 0) return false;
    const int qp = MeanMinutiaQuality(p), qq = MeanMinutiaQuality(q);
    if (std::min(qp, qq) <= 35 && std::max(qp, qq) <= 41) return true;
    const int lo = std::min(p.patternClass, q.patternClass), hi = std::max(p.patternClass, q.patternClass);
    // A print without a found core, or an undecided class, says nothing about the other.
    if (hi >= kClassNoCore || lo == 3 || lo == 8 || hi == 8) return true;
    if (lo <= 2) {
        const int dp = CoreToDelta(p), dq = CoreToDelta(q);
        return dp < 0 || dq < 0 || std::abs(dp - dq) <= 55;
    }
    if (lo == 4) return hi != 5 && hi != 6;
    if (lo == 5) return hi != 6;
    if (lo == 6) return hi != 7;
    return true;
}

}  // namespace vz::fp
