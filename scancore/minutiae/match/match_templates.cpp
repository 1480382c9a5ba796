// The two comparison paths: each decodes both templates, then tries the pair match one
// way, the other way, and finally without the singular-point alignment.
#include <algorithm>

#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {

int ModeThreshold(int mode) { return mode == 2 ? 100 : mode != 0 ? 50 : 40; }

namespace {

int Clamp(int v) { return std::clamp(v, 0, 1000); }

bool DecodeBoth(const std::uint8_t* t1, const std::uint8_t* t2, FeatureRecord& p, FeatureRecord& q) {
    return DecodeTemplate(t1, p) && DecodeTemplate(t2, q) && IsValidFeatureRecord(p) && IsValidFeatureRecord(q);
}

}  // namespace

int MatchTemplates(const std::uint8_t* template1, const std::uint8_t* template2, int mode) {
    if (!template1 || !template2) return 0;
    const int T = ModeThreshold(mode);
    FeatureRecord p0, q0;
    if (!DecodeBoth(template1, template2, p0, q0)) return 0;
    const int c = CoreAlignTest(p0, q0);
    if (c == -1) return 0;
    if (c == 1) return 1000;
    if (!RecordsCompatible(p0, q0)) return 0;
    ComparisonState state;
    FeatureRecord p = p0, q = q0;
    const AttemptResult r = PairMatch(p, q, true, T, ScoreFlavor::Template, state);
    if (r.score >= T) return Clamp(r.score);
    if (c == 2 && r.score >= T / 2) return Clamp(2 * r.score);
    p = p0;
    q = q0;
    const AttemptResult back = PairMatch(q, p, true, T, ScoreFlavor::Template, state);
    if (back.score >= T) return Clamp(back.score);
    if (c == 2 && back.score >= T / 2) return Clamp(2 * back.score);
    if (back.bestWeight <= 900) return Clamp(back.score);
    p = p0;
    q = q0;
    if (SecondAlignTest(p, q) && IsValidFeatureRecord(p) && IsValidFeatureRecord(q))
        return Clamp(PairMatch(p, q, false, T, ScoreFlavor::Template, state).score);
    return Clamp(back.score);
}

int MatchTemplatesPlain(const std::uint8_t* template1, const std::uint8_t* template2, int mode) {
    if (!template1 || !template2) return 0;
    const int T = ModeThreshold(mode);
    FeatureRecord p0, q0;
    if (!DecodeBoth(template1, template2, p0, q0)) return 0;
    ComparisonState state;
    FeatureRecord p = p0, q = q0;
    const AttemptResult r = PairMatch(p, q, true, T, ScoreFlavor::Plain, state);
    if (r.score >= T) return Clamp(r.score);
    p = p0;
    q = q0;
    const AttemptResult back = PairMatch(q, p, true, T, ScoreFlavor::Plain, state);
    if (back.score >= T || back.bestWeight <= 900) return Clamp(back.score);
    p = p0;
    q = q0;
    if (SecondAlignTest(p, q) && IsValidFeatureRecord(p) && IsValidFeatureRecord(q))
        return Clamp(PairMatch(p, q, false, T, ScoreFlavor::Plain, state).score);
    return Clamp(back.score);
}

}  // namespace vz::fp
