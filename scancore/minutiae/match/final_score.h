// The last step of a pair match: the raw result of the consistent pair matches scaled by
// how much of the two prints overlap and agree.
#pragma once

namespace vz::fp {

struct FinalScoreInputs {
    int T = 50;            // acceptance threshold of the mode
    long R = 0;            // raw result of the grouped pair matches
    int A = 0;             // overlap measure
    int I = 0;             // reference-table entries
    int V = 255;           // 255 - ridge density difference
    int J = 0;             // grid similarity under the alignment (tagged templates only)
    int matched = 0;       // minutiae of the first record in consistent pair matches
    int smaller = 0;       // the smaller of the two minutia counts
    int ridgePeriod[2] = {0, 0};
    int patternClass[2] = {10, 10};
    // Around a singular point of one kind that each record has once (the core in the tagged
    // path; the core, else the delta, in the plain one): the distance between the two once
    // aligned (-1 without such a point) and the first record's minutiae within
    // kSingularRadius of its point.
    int singularDistance = -1;
    int matchedNearSingular = 0, nearSingular = 0;  // matched, and all of them
};

constexpr int kSingularRadius = 80;

// A raw measure onto the score scale.
long Calibrate(long s);

struct FinalScore {
    int score = 0;
    int f = 0;             // the factor of R per I; 0 in the small-I variant
    bool strong = false;   // returned as the raw result
};

// Tagged templates: R below T / 2 and the overlap cap are the caller's.
FinalScore TemplateFinalScore(const FinalScoreInputs& in);
// Converted legacy templates, which carry no grid, core or class.
FinalScore PlainFinalScore(const FinalScoreInputs& in);

}  // namespace vz::fp
