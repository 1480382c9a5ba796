// The two comparison paths: each decodes both templates, then tries the pair match one
// way, the other way, and finally without the singular-point alignment.
#include <algorithm>

#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {

int ModeThreshold(int mode) { return mode == 2 ? 100 : mode != 0 ? 50 : 40; }

const char* MatchStageName(MatchStage stage) {
    switch (stage) {
        case MatchStage::NoPairs: return "no pairs";
        case MatchStage::EarlyEstimate: return "early estimate";
        case MatchStage::Rotation: return "rotation estimate";
        case MatchStage::Translation: return "translation vote";
        case MatchStage::CommonArea: return "common-area cut";
        case MatchStage::OverlapCap: return "overlap cap";
        case MatchStage::StrongMatch: return "strong match";
        case MatchStage::FinalScore: return "final-score factor";
    }
    return "?";
}

namespace {

// The second alignment test, which passes only when both records keep enough minutiae.
bool RunSecondAlignTest(FeatureRecord& p, FeatureRecord& q, MatchTrace* trace) {
    SecondAlignOutcome outcome = SecondAlignOutcome::NotTried;
    bool passed = SecondAlignTest(p, q, &outcome);
    if (passed && !(IsValidFeatureRecord(p) && IsValidFeatureRecord(q))) {
        passed = false;
        outcome = SecondAlignOutcome::TooFewLeft;
    }
    if (trace) trace->secondAlign = outcome;
    return passed;
}

int Clamp(int v) { return std::clamp(v, 0, 1000); }

// A best pair this weak (F1 x F2 x (11 - D) of 900 or less, a weight of 1.00) says nothing
// a second alignment could build on.
constexpr int kWeakPairWeight = 100;

bool DecodeBoth(const std::uint8_t* t1, const std::uint8_t* t2, FeatureRecord& p, FeatureRecord& q) {
    return DecodeTemplate(t1, p) && DecodeTemplate(t2, q) && IsValidFeatureRecord(p) && IsValidFeatureRecord(q);
}

// Runs the attempts of one comparison and notes which one gave the result.
struct Attempts {
    Attempts(int threshold, ScoreFlavor f, MatchTrace* t) : T(threshold), flavor(f) { state.trace = t; }
    AttemptResult Run(FeatureRecord& p, const FeatureRecord& q, bool align) {
        const AttemptResult result = PairMatch(p, q, align, T, flavor, state);
        scores[run++] = result.score;
        return result;
    }
    // The result, from the attempt run last (or from the pre-tests when none ran).
    int Return(int value, bool fromAttempt = true) { return Decided(value, fromAttempt ? run - 1 : -1); }
    // The best score of the attempts run, from the first attempt that gave it.
    int ReturnBest() {
        const int best = static_cast<int>(std::max_element(scores, scores + run) - scores);
        return Decided(scores[best], best);
    }
    int Decided(int value, int attempt) {
        if (MatchTrace* t = state.trace) {
            t->decidedBy = attempt;
            t->result = Clamp(value);
        }
        return Clamp(value);
    }
    int T;
    ScoreFlavor flavor;
    ComparisonState state;
    int scores[3] = {};
    int run = 0;
};

}  // namespace

int MatchTemplatesTraced(const std::uint8_t* template1, const std::uint8_t* template2, int mode, MatchTrace* trace) {
    if (trace) *trace = MatchTrace{};
    if (!template1 || !template2) return 0;
    Attempts run(ModeThreshold(mode), ScoreFlavor::Template, trace);
    const int T = run.T;
    FeatureRecord p0, q0;
    if (!DecodeBoth(template1, template2, p0, q0)) return run.Return(0, false);
    const int c = CoreAlignTest(p0, q0);
    if (trace) trace->core = c;
    if (c == -1) return run.Return(0, false);
    if (c == 1) return run.Return(1000, false);
    const bool compatible = RecordsCompatible(p0, q0);
    if (trace) trace->compatible = compatible;
    if (!compatible) return run.Return(0, false);
    FeatureRecord p = p0, q = q0;
    const AttemptResult r = run.Run(p, q, true);
    if (r.score >= T) return run.Return(r.score);
    if (c == 2 && r.score >= T / 2) return run.Return(2 * r.score);
    p = p0;
    q = q0;
    const AttemptResult back = run.Run(q, p, true);
    if (back.score >= T) return run.Return(back.score);
    if (c == 2 && back.score >= T / 2) return run.Return(2 * back.score);
    if (back.bestWeight <= kWeakPairWeight) return run.ReturnBest();
    p = p0;
    q = q0;
    if (RunSecondAlignTest(p, q, trace)) run.Run(p, q, false);
    return run.ReturnBest();
}

int MatchTemplatesPlainTraced(const std::uint8_t* template1, const std::uint8_t* template2, int mode, MatchTrace* trace) {
    if (trace) *trace = MatchTrace{};
    if (!template1 || !template2) return 0;
    Attempts run(ModeThreshold(mode), ScoreFlavor::Plain, trace);
    const int T = run.T;
    FeatureRecord p0, q0;
    if (!DecodeBoth(template1, template2, p0, q0)) return run.Return(0, false);
    FeatureRecord p = p0, q = q0;
    const AttemptResult r = run.Run(p, q, true);
    if (r.score >= T) return run.Return(r.score);
    p = p0;
    q = q0;
    const AttemptResult back = run.Run(q, p, true);
    if (back.score >= T || back.bestWeight <= kWeakPairWeight) return run.Return(back.score);
    p = p0;
    q = q0;
    const bool second = RunSecondAlignTest(p, q, trace);
    if (second) return run.Return(run.Run(p, q, false).score);
    return run.Return(back.score);
}

int MatchTemplates(const std::uint8_t* template1, const std::uint8_t* template2, int mode) {
    return MatchTemplatesTraced(template1, template2, mode, nullptr);
}

int MatchTemplatesPlain(const std::uint8_t* template1, const std::uint8_t* template2, int mode) {
    return MatchTemplatesPlainTraced(template1, template2, mode, nullptr);
}

}  // namespace vz::fp
