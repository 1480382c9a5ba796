// The two template matchers: both return a similarity 0..1000.
#pragma once
#include <cstdint>

#include "scancore/minutiae/feature_record.h"
#include "scancore/minutiae/match/alignment.h"

namespace vz::fp {

struct MatchTrace;

// Acceptance threshold of a mode: 2 -> 100, other non-zero -> 50, 0 -> 40.
int ModeThreshold(int mode);

// Tagged templates (core pre-test, class compatibility, pair matching both ways).
int MatchTemplates(const std::uint8_t* template1, const std::uint8_t* template2, int mode);
// Converted legacy templates: pair matching only.
int MatchTemplatesPlain(const std::uint8_t* template1, const std::uint8_t* template2, int mode);
// The same, telling how the result came about when `trace` is given.
int MatchTemplatesTraced(const std::uint8_t* template1, const std::uint8_t* template2, int mode, MatchTrace* trace);
int MatchTemplatesPlainTraced(const std::uint8_t* template1, const std::uint8_t* template2, int mode, MatchTrace* trace);

// --- pieces, in the order a comparison uses them ---
int CoreAlignTest(const FeatureRecord& p, const FeatureRecord& q);  // -1, 0, 1 or 2
bool RecordsCompatible(const FeatureRecord& p, const FeatureRecord& q);
// How the second alignment test ended, in the order its checks run.
enum class SecondAlignOutcome {
    NotTried,
    NoCandidate,   // no single-minutia alignment that the anchors' neighbours confirm
    GridsDisagree, // confirmed alignments, but none under which the grids agree
    FewAgreeing,   // the best alignment lays too few minutiae on partners
    TurnedTooFar,  // the best alignment turns further than the test allows
    NothingLost,   // the records lose too few minutiae outside their common area
    TooFewLeft,    // passed, but a record keeps too few minutiae to compare
    Passed,
};
const char* SecondAlignOutcomeName(SecondAlignOutcome outcome);
// On success p is left aligned onto q and both are cut to their common area.
bool SecondAlignTest(FeatureRecord& p, FeatureRecord& q, SecondAlignOutcome* outcome = nullptr);

enum class ScoreFlavor { Template, Plain };

// Where a pair-match attempt ended, in the order the stages run.
enum class MatchStage {
    NoPairs,        // a record without pairs to compare
    EarlyEstimate,  // too little pair weight before any alignment
    Rotation,       // too little weight agreeing with the rotation estimate
    Translation,    // too little weight agreeing with the translation vote
    CommonArea,     // raw result below half the threshold after the common-area cut
    OverlapCap,     // overlap so large the result is twice the threshold
    StrongMatch,    // many matched minutiae: the raw result stands
    FinalScore,     // the scaled final score
};
const char* MatchStageName(MatchStage stage);

// What one attempt saw, for diagnosis.
struct AttemptTrace {
    bool align = false, prealigned = false;
    int preAgree = 0, preGrid = 0, preRotation = 0, preOverlap = 0, preTx = 0, preTy = 0;  // the singular-point alignment tried
    MatchStage stage = MatchStage::NoPairs;
    int pairWeight = 0;        // best weight per reference entry, summed, before any alignment
    int referenceEntries = 0;  // pairs of the second record, filed both ways
    int pairMatches = 0, rotation = 0, tx = 0, ty = 0;
    int rawResult = 0;         // weight of the pair matches consistent with the alignment
    int overlap = 0;           // the overlap measure of the two records
    int densityAgreement = 0;  // 255 - ridge density difference
    int gridSimilarity = 0;    // of the aligned orientation grids
    int factor = 0;            // of the raw result per reference entry
    int matched = 0, smaller = 0;
    int factorPercent = 100;  // the adjustments after the calibrated score, in percent
    int score = 0;
};
struct MatchTrace {
    int core = 0;             // the core pre-test's answer
    bool compatible = true;
    SecondAlignOutcome secondAlign = SecondAlignOutcome::NotTried;
    int attemptCount = 0;
    AttemptTrace attempts[3];
    int decidedBy = -1;       // the attempt whose result was returned, -1 for the pre-tests
    int result = 0;
};

struct ComparisonState {
    int overlap = -1;  // the overlap measure, computed by the first attempt that gets there
    MatchTrace* trace = nullptr;
};

struct AttemptResult {
    int score = 0;
    int bestWeight = 0;  // best single pair weight, in hundredths
};

// Matches p onto q; p's minutiae are moved by the alignment found.
AttemptResult PairMatch(FeatureRecord& p, const FeatureRecord& q, bool align, int threshold, ScoreFlavor flavor,
                        ComparisonState& state);

}  // namespace vz::fp
