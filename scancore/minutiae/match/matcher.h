// The two template matchers: both return a similarity 0..1000.
#pragma once
#include <cstdint>

#include "scancore/minutiae/feature_record.h"
#include "scancore/minutiae/match/alignment.h"

namespace vz::fp {

// Acceptance threshold of a mode: 2 -> 100, other non-zero -> 50, 0 -> 40.
int ModeThreshold(int mode);

// Tagged templates (core pre-test, class compatibility, pair matching both ways).
int MatchTemplates(const std::uint8_t* template1, const std::uint8_t* template2, int mode);
// Converted legacy templates: pair matching only.
int MatchTemplatesPlain(const std::uint8_t* template1, const std::uint8_t* template2, int mode);

// --- pieces, in the order a comparison uses them ---
int CoreAlignTest(const FeatureRecord& p, const FeatureRecord& q);  // -1, 0, 1 or 2
bool RecordsCompatible(const FeatureRecord& p, const FeatureRecord& q);
// On success p is left aligned onto q and both are cut to their common area.
bool SecondAlignTest(FeatureRecord& p, FeatureRecord& q);

enum class ScoreFlavor { Template, Plain };

struct ComparisonState {
    int overlap = -1;  // the overlap measure, computed by the first attempt that gets there
};

struct AttemptResult {
    int score = 0;
    int bestWeight = 0;  // best single pair weight, in hundredths
};

// Matches p onto q; p's minutiae are moved by the alignment found.
AttemptResult PairMatch(FeatureRecord& p, const FeatureRecord& q, bool align, int threshold, ScoreFlavor flavor,
                        ComparisonState& state);

}  // namespace vz::fp
