// The matchers on synthetic prints: a print against its own moved, turned and noisy copy,
// against a different print, and against hostile templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "scancore/minutiae/extract/extract_features.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/match/pair_index.h"
#include "scancore/minutiae/template/template_codec.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp {
namespace {

using testing::PrintLayout;
using Bytes = std::vector<std::uint8_t>;

PrintLayout Finger(unsigned seed, testing::Base base = testing::Base::Loop) {
    PrintLayout layout;
    layout.base = base;
    std::mt19937 rng(seed);
    // Different fingers differ in their ridge flow as well as in their minutiae.
    layout.cx = 170 + rng() % 60;
    layout.cy = 140 + rng() % 60;
    layout.opening = 70 + rng() % 40;
    layout.period = 8.0 + (rng() % 20) / 10.0;
    layout.maskRadiusX = 165;
    layout.maskRadiusY = 190;
    for (int i = 0; i < 36; ++i) {
        const double x = 60 + rng() % 280, y = 40 + rng() % 320;
        if ((x - layout.cx) * (x - layout.cx) + (y - layout.cy) * (y - layout.cy) < 900) continue;  // keep the core clean
        layout.spirals.push_back({x, y, (rng() & 1) ? 1 : -1});
    }
    layout.seed = seed;
    return layout;
}

Bytes TemplateOf(const PrintLayout& layout) {
    const Bytes image = testing::RenderPrint(layout);
    FeatureRecord r;
    EXPECT_EQ(ExtractFeatures(image.data(), layout.width, layout.height, r), kExtractOk);
    Bytes t(kTemplateBytes);
    EncodeTemplate(r, t.data());
    return t;
}

TEST(MinutiaeMatch, SamePrintScoresHighWhateverItsPlacement) {
    const PrintLayout base = Finger(11);
    const Bytes reference = TemplateOf(base);
    EXPECT_EQ(MatchTemplates(reference.data(), reference.data(), 1), 1000);  // with a core
    struct Case { const char* what; double dx, dy, rotation; int noise; };
    const Case cases[] = {{"moved", 14, -10, 0, 0}, {"turned", 0, 0, 9, 0}, {"turned back", 5, 5, -12, 0},
                          {"noisy", 0, 0, 0, 40}, {"all of it", -12, 8, 7, 25}};
    for (const Case& c : cases) {
        PrintLayout copy = base;
        copy.dx = c.dx;
        copy.dy = c.dy;
        copy.rotation = c.rotation;
        copy.noise = c.noise;
        copy.seed = 77;
        const Bytes probe = TemplateOf(copy);
        const int forward = MatchTemplates(probe.data(), reference.data(), 1);
        const int backward = MatchTemplates(reference.data(), probe.data(), 1);
        EXPECT_GE(forward, 50) << c.what;
        EXPECT_GE(backward, 50) << c.what;
    }
}

// The template without singular points and without what lies left of x = cut.
Bytes Reduced(Bytes t, int cut) {
    FeatureRecord r;
    EXPECT_TRUE(DecodeTemplate(t.data(), r));
    r.singularCount = 0;
    int kept = 0;
    for (int i = 0; i < r.minutiaCount; ++i)
        if (r.minutiae[i].x >= cut) r.minutiae[kept++] = r.minutiae[i];
    r.minutiaCount = static_cast<std::uint8_t>(kept);
    for (int i = 0; i < r.gridRows; ++i)
        for (int j = 0; j < r.gridCols && 16 * j < cut; ++j) r.grid[i * r.gridCols + j] = kNoGridOrientation;
    EncodeTemplate(r, t.data());
    return t;
}

// Turned further than the pair comparison reaches, without cores to pre-align on, showing
// less of the finger or all of it: the single-minutia alignment has to find the turn.
TEST(MinutiaeMatch, TurnedFarWithoutCoresStillMatches) {
    const PrintLayout base = Finger(11);
    const Bytes reference = Reduced(TemplateOf(base), 0);
    struct Case {
        double rotation;
        int cut;  // the probe keeps what lies right of it
    };
    for (const Case c : {Case{30, 112}, Case{-35, 112}, Case{30, 0}, Case{-35, 0}}) {
        PrintLayout copy = base;
        copy.rotation = c.rotation;
        copy.seed = 77;
        const Bytes probe = Reduced(TemplateOf(copy), c.cut);
        EXPECT_GE(MatchTemplates(probe.data(), reference.data(), 1), 50) << c.rotation << " cut at " << c.cut;
        EXPECT_GE(MatchTemplates(reference.data(), probe.data(), 1), 50) << c.rotation << " cut at " << c.cut;
        EXPECT_GE(MatchTemplatesPlain(probe.data(), reference.data(), 0), 40) << c.rotation << " cut at " << c.cut;
    }
}

// The template with `count` poor minutiae of its own put first, where the extractor puts
// the ones around the singular points, and the best 30 of its own after them.
Bytes WithPoorMinutiaeFirst(Bytes t, unsigned seed, int count) {
    FeatureRecord r;
    EXPECT_TRUE(DecodeTemplate(t.data(), r));
    std::mt19937 rng(seed);
    std::vector<MinutiaRecord> list;
    while (static_cast<int>(list.size()) < count) {
        const int x = 40 + rng() % 320, y = 40 + rng() % 320;
        const int cell = (y / 16) * r.gridCols + x / 16;
        if (r.grid[cell] >= 120) continue;  // inside the print, where the prints overlap
        list.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::uint8_t>(rng() % 240),
                        static_cast<std::uint8_t>(rng() % 40), 1, static_cast<std::uint8_t>(rng() & 1)});
    }
    for (int i = 0; i < r.minutiaCount && i < 30; ++i) list.push_back(r.minutiae[i]);
    r.minutiaCount = static_cast<std::uint8_t>(list.size());
    std::copy(list.begin(), list.end(), r.minutiae);
    EncodeTemplate(r, t.data());
    return t;
}

// Turned beyond the pair comparison's reach, but the first minutiae of either record are
// ones the other does not show: the single-minutia alignment has to anchor on the good
// ones wherever the record lists them.
TEST(MinutiaeMatchPieces, SecondAlignmentAnchorsOnTheBestMinutiae) {
    const PrintLayout base = Finger(11);
    const Bytes reference = WithPoorMinutiaeFirst(Reduced(TemplateOf(base), 0), 5, 20);
    for (double rotation : {30.0, -35.0}) {
        PrintLayout copy = base;
        copy.rotation = rotation;
        copy.seed = 77;
        const Bytes probe = WithPoorMinutiaeFirst(Reduced(TemplateOf(copy), 0), 6, 20);
        FeatureRecord p, q;
        ASSERT_TRUE(DecodeTemplate(probe.data(), p));
        ASSERT_TRUE(DecodeTemplate(reference.data(), q));
        SecondAlignOutcome outcome = SecondAlignOutcome::NotTried;
        EXPECT_TRUE(SecondAlignTest(p, q, &outcome)) << rotation << ": " << SecondAlignOutcomeName(outcome);
        // The alignment found lays the turned print's own minutiae on their partners.
        EXPECT_GE(AgreeingMinutiae(p, q, 12, 12, false), 10) << rotation;
    }
}

// A print showing little of the finger: too little overlap for the grid measure, yet the
// flow where the two do overlap agrees and so do the minutiae there.
TEST(MinutiaeMatch, SmallOverlapStillMatches) {
    const PrintLayout base = Finger(11);
    const Bytes reference = Reduced(TemplateOf(base), 0);
    PrintLayout copy = base;
    copy.seed = 77;
    const Bytes probe = Reduced(TemplateOf(copy), 250);
    FeatureRecord p;
    ASSERT_TRUE(DecodeTemplate(probe.data(), p));
    const int cells = static_cast<int>(std::count_if(p.grid, p.grid + p.gridCols * p.gridRows, [](std::uint8_t v) { return v < 120; }));
    ASSERT_LT(6 * cells, p.gridCols * p.gridRows) << "the overlap is meant to be below the grid measure's minimum";
    EXPECT_GE(MatchTemplates(probe.data(), reference.data(), 1), 50);
    EXPECT_GE(MatchTemplates(reference.data(), probe.data(), 1), 50);
}

TEST(MinutiaeMatch, DifferentPrintsScoreLow) {
    const Bytes a = TemplateOf(Finger(11));
    for (unsigned seed : {12u, 13u, 14u}) {
        const Bytes b = TemplateOf(Finger(seed));
        // Below what either path accepts as the same finger.
        EXPECT_LT(MatchTemplates(a.data(), b.data(), 1), ModeThreshold(1)) << seed;
        EXPECT_LT(MatchTemplatesPlain(a.data(), b.data(), 0), ModeThreshold(0)) << seed;
    }
}

// The trace that minutiae_diagnose prints gives the score the comparison returned and the
// attempt it came from, whichever step ended it: the pre-tests, an attempt, or a second
// alignment test that passed or failed.
TEST(MinutiaeMatch, TraceGivesTheReturnedScoreAndItsAttempt) {
    const PrintLayout base = Finger(11);
    const Bytes reference = TemplateOf(base);
    PrintLayout moved = base;
    moved.dx = 14;
    moved.seed = 77;
    PrintLayout turned = base;
    turned.rotation = 30;
    turned.seed = 77;
    struct Case {
        const char* what;
        Bytes probe, reference;
    };
    const Case cases[] = {
        {"itself", reference, reference},
        {"moved copy, without cores", Reduced(TemplateOf(moved), 0), Reduced(reference, 0)},
        {"turned far, without cores", Reduced(TemplateOf(turned), 112), Reduced(reference, 0)},
        {"another finger", TemplateOf(Finger(12)), reference},
        {"another finger, better the first way", TemplateOf(Finger(14)), reference},
        {"another finger, passing the second alignment test", reference, TemplateOf(Finger(36))},
    };
    int secondAlignFailed = 0, secondAlignPassed = 0;
    for (const Case& c : cases)
        for (const bool plain : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (plain ? ", plain" : ", tagged"));
            MatchTrace trace;
            const int score = plain ? MatchTemplatesPlainTraced(c.probe.data(), c.reference.data(), 0, &trace)
                                    : MatchTemplatesTraced(c.probe.data(), c.reference.data(), 1, &trace);
            EXPECT_EQ(score, plain ? MatchTemplatesPlain(c.probe.data(), c.reference.data(), 0)
                                   : MatchTemplates(c.probe.data(), c.reference.data(), 1));
            EXPECT_EQ(trace.result, score);
            ASSERT_GE(trace.decidedBy, -1);
            ASSERT_LT(trace.decidedBy, trace.attemptCount);
            // The pre-tests alone settle a print against itself in the tagged path.
            EXPECT_EQ(trace.decidedBy == -1, !plain && c.probe == c.reference) << trace.decidedBy;
            if (trace.decidedBy >= 0) {
                // The deciding attempt's own score, or twice it where the cores agree.
                const int own = trace.attempts[trace.decidedBy].score;
                EXPECT_TRUE(score == std::clamp(own, 0, 1000) || score == std::clamp(2 * own, 0, 1000))
                    << score << " from attempt " << trace.decidedBy + 1 << " of score " << own;
            }
            secondAlignFailed += trace.secondAlign != SecondAlignOutcome::NotTried && trace.secondAlign != SecondAlignOutcome::Passed;
            secondAlignPassed += trace.secondAlign == SecondAlignOutcome::Passed;
        }
    EXPECT_GT(secondAlignFailed, 0) << "a comparison is meant to end on a failed second alignment test";
    EXPECT_GT(secondAlignPassed, 0) << "and one to go on after a passed one";
}

TEST(MinutiaeMatch, PlainPathMatchesCopiesWithoutCores) {
    PrintLayout base = Finger(21, testing::Base::Straight);
    const Bytes reference = TemplateOf(base);
    PrintLayout copy = base;
    copy.dx = 10;
    copy.dy = 6;
    copy.rotation = 5;
    const Bytes probe = TemplateOf(copy);
    EXPECT_GE(MatchTemplatesPlain(probe.data(), reference.data(), 0), 40);
    EXPECT_GE(MatchTemplates(probe.data(), reference.data(), 1), 50);
}

TEST(MinutiaeMatch, RecordsWithTooFewMinutiaeScoreZero) {
    FeatureRecord r{};
    r.format = kFormatTag;
    r.headerLength = 8;
    r.width = r.height = 400;
    r.minutiaCount = 2;
    r.minutiae[0] = {100, 100, 10, 20, 40, 0};
    r.minutiae[1] = {200, 150, 50, 20, 40, 1};
    Bytes t(kTemplateBytes);
    EncodeTemplate(r, t.data());
    EXPECT_EQ(MatchTemplates(t.data(), t.data(), 1), 0);
    EXPECT_EQ(MatchTemplatesPlain(t.data(), t.data(), 0), 0);
    EXPECT_EQ(MatchTemplates(nullptr, t.data(), 1), 0);
}

TEST(MinutiaeMatch, HostileRecordsStayInRange) {
    // Valid templates with extreme but decodable contents: coordinates up to 511, every
    // minutia on one spot, grids of odd sizes.
    std::mt19937 rng(5);
    const Bytes real = TemplateOf(Finger(11));
    for (int round = 0; round < 200; ++round) {
        FeatureRecord r{};
        r.format = kFormatTag;
        r.headerLength = 8;
        r.width = r.height = 400;
        r.patternClass = static_cast<std::uint8_t>(rng() % 11);
        r.gridCols = static_cast<std::uint8_t>(rng() % 26);
        r.gridRows = static_cast<std::uint8_t>(rng() % 26);
        for (int i = 0; i < kGridCells; ++i) r.grid[i] = static_cast<std::uint8_t>(rng() % 2 ? rng() % 120 : 255);
        r.singularCount = static_cast<std::uint8_t>(rng() % 5);
        for (int k = 0; k < r.singularCount; ++k)
            r.singular[k] = {static_cast<std::int16_t>(rng() % 512), static_cast<std::int16_t>(rng() % 512),
                             static_cast<std::uint8_t>(rng() % 2 ? rng() % 240 : 255), 0};
        for (int k = 0; k < r.singularCount; ++k) r.singular[k].isCore = r.singular[k].direction != 255;
        r.minutiaCount = static_cast<std::uint8_t>(3 + rng() % 48);
        const bool stacked = round % 7 == 0;
        for (int i = 0; i < r.minutiaCount; ++i)
            r.minutiae[i] = {static_cast<std::int16_t>(stacked ? 511 : rng() % 512), static_cast<std::int16_t>(stacked ? 0 : rng() % 512),
                             static_cast<std::uint8_t>(rng() % 240), static_cast<std::uint8_t>(rng() % 256),
                             static_cast<std::uint8_t>(rng() % 64), static_cast<std::uint8_t>(rng() % 2)};
        Bytes t(kTemplateBytes);
        EncodeTemplate(r, t.data());
        for (int mode : {0, 1, 2}) {
            const int a = MatchTemplates(t.data(), real.data(), mode), b = MatchTemplates(real.data(), t.data(), mode);
            const int c = MatchTemplatesPlain(t.data(), t.data(), mode);
            ASSERT_GE(a, 0);
            ASSERT_LE(a, 1000);
            ASSERT_GE(b, 0);
            ASSERT_LE(b, 1000);
            ASSERT_GE(c, 0);
            ASSERT_LE(c, 1000);
        }
    }
}

FeatureRecord GridRecord() {
    FeatureRecord r{};
    r.format = kFormatTag;
    r.headerLength = 8;
    r.width = r.height = 400;
    r.gridCols = r.gridRows = 25;
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j) r.grid[i * 25 + j] = (i < 3) ? 255 : static_cast<std::uint8_t>((i * 4 + j * 2) % 120);
    return r;
}

TEST(MinutiaeMatchPieces, GridSimilarityAndAlignedGrids) {
    const FeatureRecord r = GridRecord();
    std::uint8_t grid[kGridCells];
    AlignGrid(r, Alignment{}, grid);
    EXPECT_EQ(0, std::memcmp(grid, r.grid, kGridCells));  // no move: the same grid
    EXPECT_EQ(GridSimilarity(grid, r.grid, 625, 30, 5), 100);
    // Moving by one cell to the right shifts every column; the first column falls outside.
    AlignGrid(r, Alignment{0, 0, 0, 16, 0}, grid);
    for (int i = 3; i < 25; ++i) {
        EXPECT_EQ(grid[i * 25], 255);
        for (int j = 1; j < 25; ++j) ASSERT_EQ(grid[i * 25 + j], r.grid[i * 25 + j - 1]);
    }
    // A turn by 20 units turns every orientation by 20 as well.
    FeatureRecord flat = r;
    std::fill(flat.grid, flat.grid + kGridCells, std::uint8_t(10));
    AlignGrid(flat, Alignment{20, 200, 200, 0, 0}, grid);
    EXPECT_EQ(grid[12 * 25 + 12], 30);
    // Differences below 5 count as none, above the tolerance as the most.
    std::uint8_t a[4] = {0, 10, 20, 255}, b[4] = {4, 50, 20, 30};
    EXPECT_EQ(GridSimilarity(a, b, 4, 30, 5), (60 + 0 + 60) * 100 / 180);
    EXPECT_EQ(GridSimilarity(a, b, 4, 30, 1), 0);  // 3 cells of 4 overlap: too little for divisor 1
}

TEST(MinutiaeMatchPieces, CorePreTestAndClassCompatibility) {
    const Bytes t = TemplateOf(Finger(11));
    FeatureRecord p;
    ASSERT_TRUE(DecodeTemplate(t.data(), p));
    ASSERT_GE(p.singularCount, 1);
    EXPECT_EQ(CoreAlignTest(p, p), 1);
    FeatureRecord noCore = p;
    noCore.singularCount = 0;
    EXPECT_EQ(CoreAlignTest(p, noCore), 0);
    FeatureRecord q = p;
    EXPECT_TRUE(RecordsCompatible(p, q));
    struct Case { int a, b; bool compatible; };
    const Case cases[] = {{4, 5, false}, {4, 6, false}, {5, 6, false}, {6, 7, false}, {4, 7, true},
                          {0, 10, true}, {3, 5, true}, {2, 2, true}};
    for (const Case& c : cases) {
        p.patternClass = static_cast<std::uint8_t>(c.a);
        q.patternClass = static_cast<std::uint8_t>(c.b);
        for (int i = 0; i < p.minutiaCount; ++i) p.minutiae[i].quality = q.minutiae[i].quality = 50;
        EXPECT_EQ(RecordsCompatible(p, q), c.compatible) << c.a << " " << c.b;
    }
    // Poor prints are compatible whatever their classes.
    for (int i = 0; i < p.minutiaCount; ++i) p.minutiae[i].quality = q.minutiae[i].quality = 30;
    p.patternClass = 4;
    q.patternClass = 5;
    EXPECT_TRUE(RecordsCompatible(p, q));
}

// A record of `count` minutiae of one quality, at random places from 20 to 20 + span on
// each axis and in random directions.
FeatureRecord RandomMinutiae(std::mt19937& rng, int count, int span, int quality) {
    FeatureRecord r{};
    r.minutiaCount = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        MinutiaRecord& m = r.minutiae[i];
        m.x = static_cast<std::int16_t>(20 + rng() % span);
        m.y = static_cast<std::int16_t>(20 + rng() % span);
        m.angle = static_cast<std::uint8_t>(rng() % 240);
        m.quality = static_cast<std::uint8_t>(quality);
    }
    return r;
}

// The reference index hands a probe pair a superset of its matches by intersecting bands;
// a band that ends one unit short drops true matches without any other sign.
TEST(MinutiaeMatchPieces, PairIndexOffersEveryReferencePairWithinTheTolerances) {
    std::mt19937 rng(5);
    auto within = [](const MinutiaPair& a, const MinutiaPair& b) {
        return DirectionDifference(a.line, b.line) <= kPairLineWithin && std::abs(a.length - b.length) <= kPairLengthWithin &&
               DirectionDifference(a.firstAngle, b.firstAngle) < kPairAngleBelow &&
               DirectionDifference(a.secondAngle, b.secondAngle) < kPairAngleBelow;
    };
    int compared = 0;
    for (int round = 0; round < 6; ++round) {
        const FeatureRecord q = RandomMinutiae(rng, 20 + round * 6, 360, 50);
        auto reference = std::make_unique<ReferencePairs>();
        BuildReferencePairs(q, *reference);
        ASSERT_GT(reference->reached, 0);
        // Each pair is filed from both ends; only the ends a canonical probe line can meet are held.
        EXPECT_GE(reference->reached, reference->count / 2);
        // Probe pairs around each entry, up to one unit past every tolerance, with
        // canonical lines as the probe side has them.
        for (int e = 0; e < reference->reached; ++e)
            for (int k = 0; k < 24; ++k) {
                const MinutiaPair& qp = reference->entries[e];
                MinutiaPair pp = qp;
                pp.line = static_cast<std::int16_t>(WrapDirection(qp.line + static_cast<int>(rng() % 27) - 13));
                if (pp.line >= 120) continue;
                pp.length = static_cast<std::int16_t>(std::max(10, qp.length + static_cast<int>(rng() % 21) - 10));
                pp.firstAngle = static_cast<std::int16_t>(WrapDirection(qp.firstAngle + static_cast<int>(rng() % 13) - 6));
                pp.secondAngle = static_cast<std::int16_t>(WrapDirection(qp.secondAngle + static_cast<int>(rng() % 13) - 6));
                std::uint64_t words[kEntryWords] = {};
                reference->Candidates(pp, words);
                for (int f = 0; f < reference->reached; ++f) {
                    if (!within(pp, reference->entries[f])) continue;
                    ++compared;
                    ASSERT_TRUE((words[f / 64] >> (f % 64)) & 1)
                        << "line " << pp.line << " length " << pp.length << " angles " << pp.firstAngle << " " << pp.secondAngle
                        << " misses entry " << f;
                }
            }
        for (int e = 0; e < reference->reached; ++e) {
            const int line = reference->entries[e].line;
            EXPECT_TRUE(line < 120 + kPairLineWithin || line >= 240 - kPairLineWithin) << line;
        }
    }
    EXPECT_GT(compared, 1000);
}

// The reference keeps the shortest pairs of those listed when there are many, and files
// them by line, within a line in the order kept: which entry a probe pair meets first
// decides which matches the later stages keep when they run out of room, so the order is
// part of the result.
TEST(MinutiaeMatchPieces, ReferenceIndexKeepsTheShortestPairsInTheirOrderWithinALine) {
    std::mt19937 rng(11);
    struct Case { int minutiae, quality; };
    // Few pairs (all kept), many good ones (500 listed) and many poor ones (350 listed).
    for (const Case c : {Case{16, 50}, Case{40, 50}, Case{50, 50}, Case{50, 40}, Case{45, 60}}) {
        const FeatureRecord q = RandomMinutiae(rng, c.minutiae, 300, c.quality);
        // The pairs listed in index order; from 150 on, the 150 shortest, ties in the order listed.
        struct Listed { int a, b, length; };
        std::vector<Listed> listed;
        const std::size_t cap = c.quality <= 45 ? 350 : 500;
        for (int a = 0; a < q.minutiaCount; ++a)
            for (int b = a + 1; b < q.minutiaCount && listed.size() < cap; ++b) {
                const int dx = q.minutiae[a].x - q.minutiae[b].x, dy = q.minutiae[a].y - q.minutiae[b].y;
                if (dx * dx + dy * dy >= 20 * 20 && dx * dx + dy * dy < 200 * 200) listed.push_back({a, b, IntSqrt(dx * dx + dy * dy)});
            }
        std::vector<Listed> kept = listed;
        if (kept.size() >= kKeptReferencePairs) {
            std::stable_sort(kept.begin(), kept.end(), [](const Listed& x, const Listed& y) { return x.length < y.length; });
            kept.resize(kKeptReferencePairs);
        }
        auto rankOf = [&](const MinutiaPair& e) {
            for (std::size_t k = 0; k < kept.size(); ++k)
                if (std::min(e.first, e.second) == kept[k].a && std::max(e.first, e.second) == kept[k].b) return static_cast<int>(k);
            return -1;
        };

        auto reference = std::make_unique<ReferencePairs>();
        BuildReferencePairs(q, *reference);
        SCOPED_TRACE(::testing::Message() << c.minutiae << " minutiae of quality " << c.quality);
        ASSERT_EQ(reference->count, 2 * static_cast<int>(kept.size()));
        int longest = 0;
        for (const Listed& k : kept) longest = std::max(longest, k.length + 1);
        EXPECT_EQ(reference->longest, longest);
        // Every kept pair is held once from the end whose line runs below a half turn.
        std::vector<int> held(kept.size(), 0);
        for (int i = 0; i < reference->reached; ++i) {
            const MinutiaPair& e = reference->entries[i];
            const int rank = rankOf(e);
            ASSERT_GE(rank, 0) << "entry " << i << " is not a kept pair";
            EXPECT_EQ(e.length, kept[rank].length);
            if (e.line < 120) ++held[rank];
            if (i == 0) continue;
            const MinutiaPair& before = reference->entries[i - 1];
            ASSERT_LE(before.line, e.line) << "entry " << i;
            if (before.line == e.line) {
                EXPECT_LT(rankOf(before), rank) << "entry " << i << " on line " << e.line;
            }
        }
        EXPECT_EQ(std::count(held.begin(), held.end(), 1), static_cast<long>(kept.size()));
    }
}

}  // namespace
}  // namespace vz::fp
