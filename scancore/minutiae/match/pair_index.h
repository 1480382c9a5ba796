// Minutia pairs of a record, each described by its length and the two minutiae's angles
// relative to the line joining them: the description does not change when the print is
// turned or moved, so pairs of two prints can be compared before any alignment.
#pragma once
#include <algorithm>
#include <cstdint>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/feature_record.h"

namespace vz::fp {

struct MinutiaPair {
    std::int16_t first, second;  // minutia indices
    std::int16_t length;
    std::int16_t line;  // direction of the line from second to first; 0..119 canonical, +120 mirrored
    std::int16_t firstAngle, secondAngle;  // relative to the line, and to the reversed line
};

// WrapDirection for -480 < d < 480, the range of sums and differences of two
// directions, without a division.
inline int WrapNear(int d) {
    d += d < 0 ? kTurn : 0;
    d += d < 0 ? kTurn : 0;
    return d >= kTurn ? d - kTurn : d;
}

// How far two pairs may differ and still be compared: relative angles by less than
// kPairAngleBelow units, lengths by at most kPairLengthWithin pixels, line directions by
// at most kPairLineWithin units. Wider lets distortion through, and chance pairs with it.
constexpr int kPairAngleBelow = 6;
constexpr int kPairLengthWithin = 9;
constexpr int kPairLineWithin = 12;

// The reference keeps the shortest pairs only: long pairs bend most under skin
// distortion, and fewer entries keep the comparison fast.
constexpr int kKeptReferencePairs = 150;
constexpr int kMaxReferenceEntries = 2 * kKeptReferencePairs;  // each kept pair is filed both ways
constexpr int kMaxProbePairs = 600;
constexpr int kEntryWords = (kMaxReferenceEntries + 63) / 64;

// A set of reference entries, one bit an entry index.
using EntrySet = std::uint64_t[kEntryWords];

// Relative angles fall in bands of 14 that start every 4 units, so that the 11 angles
// within 5 of any angle lie inside one band.
constexpr int kAngleBands = 60;
static_assert(4 - 1 + 2 * (kPairAngleBelow - 1) + 1 <= 14, "a wider angle tolerance needs wider bands");
// `angle` is a relative angle, 0..239.
inline int AngleBandAround(int angle) {
    const int from = angle - (kPairAngleBelow - 1);
    return (from < 0 ? from + kTurn : from) >> 2;
}
// Likewise lengths, in bands of 26 every 8 for the 19 lengths within 9; reference lengths
// are at most 200, so the last bands meet none.
constexpr int kLengthBands = 32;
static_assert(8 - 1 + 2 * kPairLengthWithin + 1 <= 26, "a wider length tolerance needs wider bands");
inline int LengthBandAround(int length) { return std::clamp(length - kPairLengthWithin, 0, 8 * kLengthBands - 1) >> 3; }

// The pairs of the second record, indexed so that the candidates of a probe pair are
// found by intersecting bit sets: by line direction, by each relative angle and by length.
struct ReferencePairs {
    // By line direction bin, in the order filed within a bin; only the bins a probe pair
    // can reach (a canonical line below 120, give or take 12: 0..131 and 228..239).
    MinutiaPair entries[kMaxReferenceEntries + 1];
    int count = 0;    // entries filed, reached or not
    int reached = 0;  // entries held
    int words = 0;    // of an EntrySet in use
    int binStart[241] = {};
    int longest = 0;  // longest kept length + 1
    // Probe pairs have canonical lines (below 120), so the bins within 12 of one are one
    // run, or two when it wraps below 0, and the second run lies above the first: a
    // probe pair's candidates in index order are those of the runs in the order scanned.
    EntrySet nearLine[120];
    // Entries whose first or second relative angle, or length, is in the band.
    EntrySet angleRows[kAngleBands];
    EntrySet secondAngleRows[kAngleBands];
    EntrySet lengthRows[kLengthBands];

    // The entries that may match `probe`, a superset of those within the tolerances;
    // false when there is none, which is most probe pairs.
    bool Candidates(const MinutiaPair& probe, std::uint64_t* words) const {
        const std::uint64_t* line = nearLine[probe.line];
        const std::uint64_t* angle = angleRows[AngleBandAround(probe.firstAngle)];
        const std::uint64_t* second = secondAngleRows[AngleBandAround(probe.secondAngle)];
        const std::uint64_t* length = lengthRows[LengthBandAround(probe.length)];
        std::uint64_t any = 0;
        for (int w = 0; w < this->words; ++w) {
            words[w] = line[w] & angle[w] & second[w] & length[w];
            any |= words[w];
        }
        return any != 0;
    }
};

struct ProbePairs {
    MinutiaPair pairs[kMaxProbePairs];
    int count = 0;
};

void BuildReferencePairs(const FeatureRecord& q, ReferencePairs& out);
// Pairs of `p` no longer than the reference's longest allows to meet.
void BuildProbePairs(const FeatureRecord& p, int referenceLongest, ProbePairs& out);

}  // namespace vz::fp
