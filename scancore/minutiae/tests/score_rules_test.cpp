// The class-pair rules of the compatibility test and the adjustments of the final score,
// each on records or figures made to sit on either side of it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scancore/minutiae/match/final_score.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {
namespace {

// A record of good quality with the given class, a core at (200, 150) pointing `coreDirection`
// and minutiae on a ring of `reach` pixels around the core.
FeatureRecord LoopRecord(int patternClass, int reach = 60, int coreDirection = 60) {
    FeatureRecord r{};
    r.format = kFormatTag;
    r.headerLength = 8;
    r.width = r.height = 400;
    r.patternClass = static_cast<std::uint8_t>(patternClass);
    r.singularCount = 1;
    r.singular[0] = {200, 150, static_cast<std::uint8_t>(coreDirection), 1};
    r.minutiaCount = 12;
    for (int i = 0; i < 12; ++i) {
        const double a = i * 3.14159265 / 6;
        r.minutiae[i] = {static_cast<std::int16_t>(200 + reach * std::cos(a)), static_cast<std::int16_t>(150 + reach * std::sin(a)),
                         static_cast<std::uint8_t>(i * 20), 20, 50, static_cast<std::uint8_t>(i % 2)};
    }
    return r;
}

void AddDelta(FeatureRecord& r, int x, int y) {
    r.singular[r.singularCount++] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 255, 0};
}

TEST(MinutiaeCompatibility, ClassSevenDeltaMustLieOnTheLoopsSide) {
    // The core points up (60: towards -y); a delta below and to the left or right of it.
    FeatureRecord leftDelta = LoopRecord(7), rightDelta = LoopRecord(7);
    AddDelta(leftDelta, 120, 230);
    AddDelta(rightDelta, 280, 230);
    const int leftClass = 4, rightClass = 5;
    // Which of the two is the left loop's side follows the extractor's convention; the
    // two deltas must disagree with opposite loop classes.
    const bool leftWith4 = RecordsCompatible(leftDelta, LoopRecord(leftClass));
    const bool rightWith4 = RecordsCompatible(rightDelta, LoopRecord(leftClass));
    EXPECT_NE(leftWith4, rightWith4);
    EXPECT_NE(RecordsCompatible(leftDelta, LoopRecord(rightClass)), leftWith4);
    EXPECT_NE(RecordsCompatible(rightDelta, LoopRecord(rightClass)), rightWith4);
    // A delta straight below the core (a tented arch) goes with either loop.
    FeatureRecord below = LoopRecord(7);
    AddDelta(below, 200, 240);
    EXPECT_TRUE(RecordsCompatible(below, LoopRecord(4)));
    EXPECT_TRUE(RecordsCompatible(below, LoopRecord(5)));
}

TEST(MinutiaeCompatibility, LoopClassesCompareTheirCoreToDeltaDistances) {
    struct Case {
        int classA, deltaA, classB, deltaB;  // delta distance below the core, 0 for none
        int reachB;                           // how far B's minutiae reach from its core
        bool compatible;
    };
    const Case cases[] = {
        {4, 80, 8, 110, 60, true},    // class 8 against a loop: 40 pixels of margin
        {4, 80, 8, 130, 60, false},
        {4, 80, 7, 100, 60, true},    // otherwise 25
        {4, 80, 7, 110, 60, false},
        {4, 80, 8, 0, 100, true},     // no delta where B's print ends before it
        {4, 80, 8, 0, 160, false},    // B reaches well past A's delta and shows none
        {4, 80, 8, 0, 120, true},     // within the margin
    };
    for (const Case& c : cases) {
        FeatureRecord a = LoopRecord(c.classA), b = LoopRecord(c.classB, c.reachB);
        // Deltas straight below the cores, so that the class-7 side rule stays out of it.
        if (c.deltaA) AddDelta(a, 200, 150 + c.deltaA);
        if (c.deltaB) AddDelta(b, 200, 150 + c.deltaB);
        EXPECT_EQ(RecordsCompatible(a, b), c.compatible) << c.classA << "/" << c.deltaA << " against " << c.classB << "/" << c.deltaB;
        EXPECT_EQ(RecordsCompatible(b, a), c.compatible) << "the other way round";
    }
    // A first pair of singular points closer than 40 pixels makes the class say nothing.
    FeatureRecord crowded = LoopRecord(8, 60);
    AddDelta(crowded, 200, 180);
    FeatureRecord loop = LoopRecord(4);
    AddDelta(loop, 200, 290);
    EXPECT_TRUE(RecordsCompatible(crowded, loop));
}

FinalScoreInputs Figures() {
    FinalScoreInputs in;
    in.T = 50;
    in.R = 60;
    in.A = 900;
    in.I = 200;
    in.V = 250;
    in.J = 86;
    in.matched = 9;
    in.smaller = 30;
    return in;
}

TEST(MinutiaeFinalScore, LargeOverlapWithManyMatchedMinutiaeDoubles) {
    FinalScoreInputs in = Figures();
    in.matched = 12;
    in.smaller = 22;
    in.J = 100;  // no rounding in the grid factor
    in.A = 1040;
    const int before = TemplateFinalScore(in).score;
    in.A = 1060;
    EXPECT_EQ(TemplateFinalScore(in).score, 2 * before);
    in.matched = 11;  // no longer more than half of 22
    EXPECT_EQ(TemplateFinalScore(in).score, before);
    // The legacy path doubles likewise.
    in = Figures();
    in.matched = 12;
    in.smaller = 22;
    in.A = 1040;
    in.V = 200;  // out of the acceptance ladder
    const int plain = PlainFinalScore(in).score;
    in.A = 1060;
    EXPECT_EQ(PlainFinalScore(in).score, 2 * plain);
}

TEST(MinutiaeFinalScore, MatchedShareWithAgreeingGridsAccepts) {
    struct Case {
        int matched, smaller, J;
        bool accepted;
    };
    const Case cases[] = {
        {15, 33, 85, true},  {15, 34, 85, false}, {15, 33, 84, false},  // more than 14, 45 %, J above 84
        {13, 26, 88, true},  {13, 26, 87, false},                       // more than 12, 50 %, above 87
        {11, 20, 91, true},  {11, 21, 91, false},                       // more than 10, 55 %, above 90
        {9, 13, 95, true},   {9, 14, 95, false},  {8, 10, 99, false},   // more than 8, 65 %, above 94
    };
    for (const Case& c : cases) {
        FinalScoreInputs in = Figures();
        in.R = 30;
        in.matched = c.matched;
        in.smaller = c.smaller;
        in.J = c.J;
        EXPECT_EQ(TemplateFinalScore(in).score >= in.T, c.accepted) << c.matched << "/" << c.smaller << " J " << c.J;
    }
}

TEST(MinutiaeFinalScore, LegacyAcceptanceLadderUsesDensityAndOverlap) {
    struct Case {
        int matched, smaller, V, A;
        bool accepted;
    };
    const Case cases[] = {
        {15, 33, 242, 601, true}, {15, 33, 241, 601, false}, {15, 33, 242, 600, false},
        {9, 13, 250, 1151, true}, {9, 13, 249, 1151, false}, {9, 14, 250, 1151, false},
    };
    for (const Case& c : cases) {
        FinalScoreInputs in = Figures();
        in.R = 20;
        in.I = 300;
        in.matched = c.matched;
        in.smaller = c.smaller;
        in.V = c.V;
        in.A = c.A;
        EXPECT_EQ(PlainFinalScore(in).score >= in.T, c.accepted) << c.matched << "/" << c.smaller << " V " << c.V << " A " << c.A;
    }
    // Many matched minutiae: the raw result itself.
    FinalScoreInputs in = Figures();
    in.matched = 17;
    in.smaller = 40;
    in.R = 77;
    EXPECT_EQ(PlainFinalScore(in).score, 77);
    EXPECT_TRUE(PlainFinalScore(in).strong);
}

// Both paths: the tagged one around the cores, the plain one around whatever singular
// point the two records share.
TEST(MinutiaeFinalScore, SingularPointsThatMeetWithAgreeingMinutiaeAroundThemAccept) {
    for (auto score : {TemplateFinalScore, PlainFinalScore}) {
        FinalScoreInputs in = Figures();
        in.R = 30;
        ASSERT_LT(score(in).score, in.T);
        in.singularDistance = 12;
        in.nearSingular = 8;
        in.matchedNearSingular = 4;
        EXPECT_GE(score(in).score, in.T);
        in.matchedNearSingular = 3;  // fewer than half of those around the point agree
        EXPECT_LT(score(in).score, in.T);
        in.matchedNearSingular = 4;
        in.singularDistance = 17;  // the points do not meet
        EXPECT_LT(score(in).score, in.T);
        in.singularDistance = 12;
        in.nearSingular = in.matchedNearSingular = 5;  // too few minutiae around the point to tell
        EXPECT_LT(score(in).score, in.T);
    }
}

// Two gridless records (as converted legacy templates are) that share a singular point and
// three minutiae beside it, and nothing else: too little pair weight to be accepted by
// itself, but the minutiae around the shared point agree.
std::vector<std::uint8_t> NeighbourhoodTemplate(bool probe, int pointX, int pointY, bool core) {
    FeatureRecord r{};
    r.format = kFormatTag;
    r.headerLength = 8;
    r.width = r.height = 400;
    r.patternClass = kClassNoCore;
    if (pointX >= 0) {
        r.singularCount = 1;
        r.singular[0] = {static_cast<std::int16_t>(pointX), static_cast<std::int16_t>(pointY),
                         static_cast<std::uint8_t>(core ? 60 : 255), static_cast<std::uint8_t>(core)};
    }
    struct Spot {
        int x, y, angle;
    };
    // Beside the point at (200, 200): shared by both, then the probe's own.
    const Spot shared[] = {{240, 200, 10}, {180, 235, 150}, {175, 160, 80}};
    const Spot probeOwn[] = {{200, 260, 200}, {255, 245, 30}, {140, 205, 120}, {70, 330, 50}, {320, 60, 170}, {200, 40, 100}};
    const Spot referenceOwn[] = {{60, 60, 20}, {340, 70, 210}, {80, 340, 140}, {330, 330, 90}};
    auto add = [&](const Spot& s) {
        r.minutiae[r.minutiaCount++] = {static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y),
                                        static_cast<std::uint8_t>(s.angle), 20, 50, 0};
    };
    for (const Spot& s : shared) add(s);
    if (probe)
        for (const Spot& s : probeOwn) add(s);
    else
        for (const Spot& s : referenceOwn) add(s);
    std::vector<std::uint8_t> t(kTemplateBytes);
    EncodeTemplate(r, t.data());
    return t;
}

TEST(MinutiaeFinalScore, PlainPathAcceptsAgreementAroundASharedSingularPoint) {
    const int T = ModeThreshold(0);
    const auto reference = NeighbourhoodTemplate(false, -1, 0, false);
    const int without = MatchTemplatesPlain(NeighbourhoodTemplate(true, -1, 0, false).data(), reference.data(), 0);
    ASSERT_GE(without, T / 2) << "the shared minutiae are to be found";
    ASSERT_LT(without, T) << "and not to be enough by themselves";
    struct Case {
        const char* what;
        bool core;
        int probeX;  // the probe's point; the reference's lies at (200, 200)
        bool accepted;
    };
    const Case cases[] = {
        {"delta on delta", false, 200, true},
        {"core on core", true, 200, true},
        {"deltas close enough", false, 212, true},
        {"deltas apart", false, 230, false},
    };
    for (const Case& c : cases) {
        const auto probe = NeighbourhoodTemplate(true, c.probeX, 200, c.core);
        const auto withPoint = NeighbourhoodTemplate(false, 200, 200, c.core);
        EXPECT_EQ(MatchTemplatesPlain(probe.data(), withPoint.data(), 0) >= T, c.accepted) << c.what;
        EXPECT_EQ(MatchTemplatesPlain(withPoint.data(), probe.data(), 0) >= T, c.accepted) << c.what << ", the other way";
    }
    // A core in one and a delta in the other are not one point.
    const auto core = NeighbourhoodTemplate(true, 200, 200, true), delta = NeighbourhoodTemplate(false, 200, 200, false);
    EXPECT_LT(MatchTemplatesPlain(core.data(), delta.data(), 0), T);
}

TEST(MinutiaeFinalScore, SmallReferenceTablesScaleByOverlapGridAndCoverage) {
    FinalScoreInputs in = Figures();
    in.I = 80;
    in.R = 40;
    in.V = 255;
    in.J = 100;  // the grid factor J² is then 1
    in.matched = 8;
    in.smaller = 16;
    auto calibrated = [](long k) { return static_cast<int>((k * 929 + 1637) / 1000); };
    in.A = 269;
    EXPECT_EQ(TemplateFinalScore(in).score, calibrated(44));  // small overlap: R x 1.1
    in.A = 500;
    EXPECT_EQ(TemplateFinalScore(in).score, calibrated(80));  // half the minutiae matched, grids agree: R x 2
    in.matched = 7;
    EXPECT_EQ(TemplateFinalScore(in).score, calibrated(60));  // fewer: R x 1.5
    in.matched = 8;
    in.J = 80;
    EXPECT_EQ(TemplateFinalScore(in).score, calibrated(60) * 80 * 80 / 10000);
    EXPECT_EQ(TemplateFinalScore(in).f, 0);
}

}  // namespace
}  // namespace vz::fp
