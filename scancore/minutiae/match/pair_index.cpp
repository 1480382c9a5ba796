#include "scancore/minutiae/match/pair_index.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {

namespace {

// A pair shorter than kReferenceShortest has a line direction that a pixel of noise turns
// by many units; one of kReferenceLongest or more spans enough distortion to stop agreeing.
constexpr int kReferenceShortest = 20;
constexpr int kReferenceLongest = 200;
// A probe pair can meet a reference pair up to kPairLengthWithin longer or shorter; the
// probe side keeps a little more on both ends.
constexpr int kProbeShortest = 10;
constexpr int kProbeLengthMargin = 10;
// Poor minutiae make many chance pairs: fewer of them are listed before the cut.
constexpr int kReferenceListed = 500, kPoorReferenceListed = 350;
constexpr int kPoorMeanQuality = 45;

int Sq(int v) { return v * v; }

// Sets the bits from `from` up to `to`.
void AddRange(EntrySet& set, int from, int to) {
    if (from >= to) return;
    const int first = from >> 6, last = (to - 1) >> 6;
    for (int w = first; w <= last; ++w) {
        std::uint64_t bits = ~std::uint64_t{0};
        if (w == first) bits &= ~std::uint64_t{0} << (from & 63);
        if (w == last) bits &= ~std::uint64_t{0} >> (63 - ((to - 1) & 63));
        set[w] |= bits;
    }
}

// `length` is the rounded distance between the two, which the caller has already worked
// out. Written field by field into place: a copy of a pair put together on the stack
// would read back its halves before their stores had landed.
inline void DescribePair(const FeatureRecord& r, const std::uint8_t* atan, int a, int b, int length, MinutiaPair& p) {
    const MinutiaRecord &ma = r.minutiae[a], &mb = r.minutiae[b];
    int line = DirectionBetween(atan, mb.x, mb.y, ma.x, ma.y);
    int first = a, second = b;
    if (line >= 120) {
        line -= 120;
        std::swap(first, second);
    }
    const MinutiaRecord &f = r.minutiae[first], &s = r.minutiae[second];
    p.first = static_cast<std::int16_t>(first);
    p.second = static_cast<std::int16_t>(second);
    p.length = static_cast<std::int16_t>(length);
    p.line = static_cast<std::int16_t>(line);
    p.firstAngle = static_cast<std::int16_t>(WrapNear(line - f.angle));
    p.secondAngle = static_cast<std::int16_t>(WrapNear(line + 120 - s.angle));
}

// The same pair described from its other end.
void DescribeMirrored(const MinutiaPair& p, MinutiaPair& m) {
    m.first = p.second;
    m.second = p.first;
    m.length = p.length;
    m.line = static_cast<std::int16_t>(p.line + 120);
    m.firstAngle = p.secondAngle;
    m.secondAngle = p.firstAngle;
}

// A probe line below 120, give or take kPairLineWithin, reaches these bins only.
bool Reachable(int bin) { return bin < 120 + kPairLineWithin || bin >= kTurn - kPairLineWithin; }

// Files the kept pairs, `order` shortest first, from both ends into the bins of their
// lines: within a bin in the order kept. The two ends of a pair lie in bins half a turn
// apart, so each pair is described once, straight into place.
void FileKeptPairs(const FeatureRecord& q, const std::uint8_t* a, const std::uint8_t* b, const std::int16_t* length,
                   const int* order, int kept, ReferencePairs& index) {
    const std::uint8_t* const atan = Tables().atan;
    MinutiaPair described[kKeptReferencePairs];
    int fill[241] = {};
    for (int i = 0; i < kept; ++i) {
        const int k = order[i];
        DescribePair(q, atan, a[k], b[k], length[k], described[i]);
        ++fill[described[i].line + 1];
        fill[described[i].line + 121] += Reachable(described[i].line + 120);
    }
    for (int bin = 0; bin < 240; ++bin) fill[bin + 1] += fill[bin];
    std::copy(fill, fill + 241, index.binStart);
    for (int i = 0; i < kept; ++i) {
        const MinutiaPair& pair = described[i];
        index.entries[fill[pair.line]++] = pair;
        // Without a branch: an end out of reach goes to the spare slot past the end.
        const int back = pair.line + 120, reach = Reachable(back);
        DescribeMirrored(pair, index.entries[reach ? fill[back] : kMaxReferenceEntries]);
        fill[back] += reach;
    }
    index.count = 2 * kept;
    index.reached = index.binStart[240];
    index.words = (index.reached + 63) / 64;
    index.longest = 0;
    for (int i = 0; i < kept; ++i) index.longest = std::max<int>(index.longest, described[i].length + 1);
}

// The line, angle and length rows of the filed entries.
void FileBands(ReferencePairs& index) {
    std::memset(index.nearLine, 0, sizeof(index.nearLine));
    for (int line = 0; line < 120; ++line) {
        const int lo = line - kPairLineWithin, hi = line + kPairLineWithin;
        AddRange(index.nearLine[line], index.binStart[std::max(lo, 0)], index.binStart[hi + 1]);
        if (lo < 0) AddRange(index.nearLine[line], index.binStart[240 + lo], index.binStart[240]);
    }
    // A band of angles spans four steps of 4 and the first two units of a fifth (lengths
    // likewise in steps of 8): an entry is filed once by its step, and the band is the
    // union of its steps, the last one's first two units only. Angle steps wrap around the
    // turn (the first three are repeated past the last); length steps past the last are
    // empty. All words are worked out, so that the loops run a fixed count.
    EntrySet firstSteps[kAngleBands + 3] = {}, secondSteps[kAngleBands + 3] = {}, lengthSteps[kLengthBands + 3] = {};
    EntrySet firstLate = {}, secondLate = {}, lengthLate = {};  // entries in the last units of their step
    for (int i = 0; i < index.reached; ++i) {
        const MinutiaPair& e = index.entries[i];
        const int w = i >> 6, at = i & 63;
        const std::uint64_t bit = std::uint64_t{1} << at;
        const unsigned first = e.firstAngle, second = e.secondAngle;  // 0..239
        const unsigned length = std::min<unsigned>(e.length, 8 * kLengthBands - 1);  // lengths are positive
        firstSteps[first / 4][w] |= bit;
        secondSteps[second / 4][w] |= bit;
        lengthSteps[length / 8][w] |= bit;
        firstLate[w] |= std::uint64_t{(first >> 1) & 1} << at;
        secondLate[w] |= std::uint64_t{(second >> 1) & 1} << at;
        lengthLate[w] |= std::uint64_t{(length >> 1) & 3 ? 1u : 0u} << at;
    }
    for (int k = 0; k < 3; ++k)
        for (int w = 0; w < kEntryWords; ++w) {
            firstSteps[kAngleBands + k][w] = firstSteps[k][w];
            secondSteps[kAngleBands + k][w] = secondSteps[k][w];
        }
    for (int k = 0; k < kAngleBands; ++k)
        for (int w = 0; w < kEntryWords; ++w) {
            index.angleRows[k][w] =
                firstSteps[k][w] | firstSteps[k + 1][w] | firstSteps[k + 2][w] | (firstSteps[k + 3][w] & ~firstLate[w]);
            index.secondAngleRows[k][w] =
                secondSteps[k][w] | secondSteps[k + 1][w] | secondSteps[k + 2][w] | (secondSteps[k + 3][w] & ~secondLate[w]);
        }
    for (int k = 0; k < kLengthBands; ++k)
        for (int w = 0; w < kEntryWords; ++w)
            index.lengthRows[k][w] =
                lengthSteps[k][w] | lengthSteps[k + 1][w] | lengthSteps[k + 2][w] | (lengthSteps[k + 3][w] & ~lengthLate[w]);
}

// IntSqrt below 2^16: a float square root is correctly rounded, and there a root lies
// at least 1/512 from the nearest half, far more than a float's step, so adding a half
// and truncating rounds it as IntSqrt does (checked for every value).
int RoundedRoot(int v) { return static_cast<int>(std::sqrt(static_cast<float>(v)) + 0.5f); }

// The pairs (a, b), a < b, in that order, whose squared distance is above `low` and below
// `high`, up to `cap` of them, with the squared distances.
struct PairList {
    static constexpr int kCapacity = kMaxProbePairs;  // above the reference's listed ones too
    std::uint8_t a[kCapacity], b[kCapacity];
    int d2[kCapacity];
    int count = 0;
};
static_assert(PairList::kCapacity >= kReferenceListed);

void ListPairs(const FeatureRecord& r, int low, int high, int cap, PairList& out) {
    const int n = std::min<int>(r.minutiaCount, kMaxMinutiae);
    // Rows run to a whole number of 16 so that the flags are stored whole vectors at a
    // time (eight of them are loaded back at once); what lies past a row is masked off.
    constexpr int kPadded = kMaxMinutiae + 16;
    int xs[kPadded] = {}, ys[kPadded] = {};
    for (int i = 0; i < n; ++i) xs[i] = r.minutiae[i].x, ys[i] = r.minutiae[i].y;
    out.count = 0;
    const unsigned span = static_cast<unsigned>(high - low - 1);  // low < d2 < high, squared distances being >= 0
    // A row's distances and in-range flags go a whole vector at a time; eight flags (0 or
    // 1 a byte) become eight bits of a mask with one multiply, each flag landing alone
    // in the top byte, and the mask is walked bit by bit.
    std::uint8_t flag[kPadded];
    for (int a = 0; a < n && out.count < cap; ++a) {
        const int row = n - a - 1;  // b = a + 1 + t for t below row
        int d2[kPadded];
        for (int t = 0; t < (row + 15) / 16 * 16; ++t) {
            d2[t] = Sq(xs[a] - xs[a + 1 + t]) + Sq(ys[a] - ys[a + 1 + t]);
            flag[t] = static_cast<unsigned>(d2[t] - low - 1) < span;
        }
        std::uint64_t bits = 0;
        for (int k = 0; 8 * k < row; ++k) {
            std::uint64_t eight;
            std::memcpy(&eight, flag + 8 * k, 8);
            bits |= (eight * 0x0102040810204080ULL) >> 56 << (8 * k);
        }
        bits &= (std::uint64_t{1} << row) - 1;
        int c = out.count;
        for (; bits && c < cap; bits &= bits - 1, ++c) {
            const int t = std::countr_zero(bits);
            out.a[c] = static_cast<std::uint8_t>(a);
            out.b[c] = static_cast<std::uint8_t>(a + 1 + t);
            out.d2[c] = d2[t];
        }
        out.count = c;
    }
}

}  // namespace

void BuildReferencePairs(const FeatureRecord& q, ReferencePairs& index) {
    const int n = q.minutiaCount;
    const int cap = (n == 0 || MeanMinutiaQuality(q) <= kPoorMeanQuality) ? kPoorReferenceListed : kReferenceListed;
    // Pairs are chosen by length first; only the ones kept are described in full.
    PairList chosen;
    ListPairs(q, Sq(kReferenceShortest) - 1, Sq(kReferenceLongest), cap, chosen);
    int found = chosen.count;
    std::int16_t length[PairList::kCapacity];
    for (int i = 0; i < found; ++i) length[i] = static_cast<std::int16_t>(RoundedRoot(chosen.d2[i]));  // at most 200
    int order[PairList::kCapacity];
    if (found < kKeptReferencePairs) {
        for (int i = 0; i < found; ++i) order[i] = i;
    } else {
        // Counting sort on the length keeps the shortest in the order they were found.
        int count[kReferenceLongest + 2] = {};
        for (int i = 0; i < found; ++i) ++count[length[i] + 1];
        for (int i = 1; i < kReferenceLongest + 2; ++i) count[i] += count[i - 1];
        for (int i = 0; i < found; ++i) order[count[length[i]]++] = i;
        found = kKeptReferencePairs;
    }
    FileKeptPairs(q, chosen.a, chosen.b, length, order, found, index);
    FileBands(index);
}

void BuildProbePairs(const FeatureRecord& p, int referenceLongest, ProbePairs& out) {
    PairList listed;
    ListPairs(p, Sq(kProbeShortest), Sq(referenceLongest + kProbeLengthMargin), kMaxProbePairs, listed);
    const std::uint8_t* const atan = Tables().atan;
    for (int i = 0; i < listed.count; ++i)
        DescribePair(p, atan, listed.a[i], listed.b[i], RoundedRoot(listed.d2[i]), out.pairs[i]);
    out.count = listed.count;
}

}  // namespace vz::fp
