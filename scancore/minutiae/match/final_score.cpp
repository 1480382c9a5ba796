#include "scancore/minutiae/match/final_score.h"

#include <algorithm>
#include <cstdlib>

namespace vz::fp {

long Calibrate(long s) { return (s * 929 + 1637) / 1000; }

namespace {

bool Covers(int matched, int smaller, int percent) { return matched * 100 >= percent * smaller; }

// Many matched minutiae covering much of the smaller print, and grids that agree: a
// match whatever the weights say. Fewer minutiae need a larger share and closer grids.
bool AcceptedByShare(const FinalScoreInputs& in) {
    struct Step {
        int moreThan, percent, gridAbove;
    };
    static constexpr Step kSteps[] = {{14, 45, 84}, {12, 50, 87}, {10, 55, 90}, {8, 65, 94}};
    for (const Step& s : kSteps)
        if (in.matched > s.moreThan && Covers(in.matched, in.smaller, s.percent) && in.J > s.gridAbove) return true;
    return false;
}

// Legacy templates have no grid: the same ladder on ridge density and overlap instead.
bool PlainAcceptedByShare(const FinalScoreInputs& in) {
    struct Step {
        int moreThan, percent, densityAbove, overlapAbove;
    };
    static constexpr Step kSteps[] = {{14, 45, 241, 600}, {12, 50, 244, 800}, {10, 55, 246, 1000}, {8, 65, 249, 1150}};
    for (const Step& s : kSteps)
        if (in.matched > s.moreThan && Covers(in.matched, in.smaller, s.percent) && in.V > s.densityAbove &&
            in.A > s.overlapAbove)
            return true;
    return false;
}

// Laid on each other by the minutiae, one finger's singular points meet; when they meet
// and most minutiae around them agree, the alignment is sound however little else overlaps.
bool SingularNeighbourhoodAgrees(const FinalScoreInputs& in) {
    constexpr int kMeetWithin = 16, kEnoughAround = 6;
    return in.singularDistance >= 0 && in.singularDistance <= kMeetWithin && in.nearSingular >= kEnoughAround &&
           in.matchedNearSingular * 2 >= in.nearSingular;
}

bool LargeOverlap(const FinalScoreInputs& in) { return in.A > 1050 && in.matched > 10 && in.matched * 2 > in.smaller; }

// Factor of R per reference entry when there are enough of them.
int TemplateFactor(const FinalScoreInputs& in) {
    if (in.A >= 1211 && in.I >= 250) return 280;
    if (in.A >= 1001 && in.I >= 251 && in.V >= 230) return 240;
    if (in.A <= 349 && in.I <= 119 && in.J < 85) return 130;
    if ((in.A < 700 && in.I < 180) || in.J <= 80) return 150;
    return 200;
}

}  // namespace

FinalScore TemplateFinalScore(const FinalScoreInputs& in) {
    FinalScore out;
    long K;
    if (in.I >= 100) {
        out.f = TemplateFactor(in);
        K = in.R * out.f / in.I;
    } else if (in.A < 270) {
        K = in.R * 11 / 10;  // few pairs on a small overlap: hardly raised
    } else if (in.J > 80 && in.matched * 2 >= in.smaller) {
        K = in.R * 2;  // few pairs, but they cover the print and the grids agree
    } else {
        K = in.R * 3 / 2;
    }
    long M = Calibrate(K) * in.V / 255;
    const int pp = in.ridgePeriod[0], qp = in.ridgePeriod[1];
    if (pp && qp && std::abs(pp - qp) >= 22 && in.A <= 1199) {
        const int lo = std::min(pp, qp), hi = std::max(pp, qp);
        M = M * lo / hi;
        const auto loop = [](int c) { return c == 4 || c == 5; };
        const int c0 = in.patternClass[0], c1 = in.patternClass[1];
        if ((c0 == 7 && loop(c1)) || (c1 == 7 && loop(c0))) M = M * lo / hi;
    }
    if ((in.matched > 16 && Covers(in.matched, in.smaller, 40) && (in.J > 88 || in.V > 234)) || (in.matched > 17 && in.J > 84)) {
        out.score = static_cast<int>(in.R);  // a strong match stands on its raw weight
        out.strong = true;
        return out;
    }
    if (LargeOverlap(in)) M *= 2;
    const bool accepted = AcceptedByShare(in) || SingularNeighbourhoodAgrees(in);
    long score = M * in.J * in.J / 10000;
    if (accepted) score = std::max<long>(score, in.T);
    out.score = static_cast<int>(score);
    return out;
}

FinalScore PlainFinalScore(const FinalScoreInputs& in) {
    FinalScore out;
    long K;
    if (in.I >= 100) {
        out.f = (in.A >= 1211 && in.I >= 250)                 ? 280
                : (in.A >= 1001 && in.I >= 251 && in.V >= 230) ? 240
                : (in.A > 699 || in.I > 179)                   ? 200
                                                               : 150;
        K = in.R * out.f / in.I;
    } else {
        K = in.A < 270 ? in.R * 11 / 10 : in.R * 2;
    }
    if (in.matched >= 17 && Covers(in.matched, in.smaller, 40)) {
        out.score = static_cast<int>(in.R);
        out.strong = true;
        return out;
    }
    long score = Calibrate(K);
    if (LargeOverlap(in)) score *= 2;
    if (PlainAcceptedByShare(in) || SingularNeighbourhoodAgrees(in)) score = std::max<long>(score, in.T);
    out.score = static_cast<int>(score);
    return out;
}

}  // namespace vz::fp
