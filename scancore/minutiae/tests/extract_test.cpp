// Extraction end to end on synthetic prints, and the extraction and comparison exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "livescan.h"
#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/extract_features.h"
#include "scancore/minutiae/template/template_codec.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp {
namespace {

using testing::PrintLayout;
using Bytes = std::vector<std::uint8_t>;

PrintLayout SpiralPrint(double gradientDegrees, double ridgeShare) {
    PrintLayout layout;
    layout.angle = gradientDegrees;
    layout.ridgeShare = ridgeShare;
    layout.spirals = {{120, 150, 1}, {250, 260, -1}, {280, 120, 1}, {150, 280, -1}};
    return layout;
}

TEST(MinutiaeExtract, SpiralMinutiaeAreFoundWhereTheyAreWithTheirDirections) {
    for (double gradient : {90.0, 45.0, 0.0, 150.0}) {
        const PrintLayout layout = SpiralPrint(gradient, 0.35);
        const Bytes image = testing::RenderPrint(layout);
        FeatureRecord r;
        ASSERT_EQ(ExtractFeatures(image.data(), 400, 400, r), kExtractOk) << gradient;
        EXPECT_EQ(r.minutiaCount, layout.spirals.size()) << gradient;
        for (const auto& sp : layout.spirals) {
            // A spiral of sign +1 points half a turn from one of sign -1.
            const int expected = WrapDirection(static_cast<int>(std::lround(gradient / 1.5)) + (sp.sign > 0 ? 180 : 60));
            bool found = false;
            for (int i = 0; i < r.minutiaCount && !found; ++i) {
                const MinutiaRecord& m = r.minutiae[i];
                found = std::hypot(m.x - sp.x, m.y - sp.y) <= 5 && DirectionDifference(m.angle, expected) <= 6;
            }
            EXPECT_TRUE(found) << "spiral at " << sp.x << "," << sp.y << " gradient " << gradient;
        }
    }
}

TEST(MinutiaeExtract, ThinRidgesEndAndThickRidgesFork) {
    auto count = [](double share, int type) {
        const Bytes image = testing::RenderPrint(SpiralPrint(90, share));
        FeatureRecord r;
        EXPECT_EQ(ExtractFeatures(image.data(), 400, 400, r), kExtractOk);
        int n = 0;
        for (int i = 0; i < r.minutiaCount; ++i) n += r.minutiae[i].type == type;
        return n;
    };
    EXPECT_GT(count(0.35, 0), count(0.35, 1));
    EXPECT_GT(count(0.65, 1), count(0.65, 0));
}

// The planes given out for a look by eye are the ones the record was made from: asking
// for them changes nothing, the area off the finger is marked unreliable, and no ridge
// pixel is left there.
TEST(MinutiaeExtract, PlanesShowTheRidgeImageAndTheUnreliableArea) {
    PrintLayout layout = SpiralPrint(90, 0.35);
    layout.maskRadiusX = 150;
    layout.maskRadiusY = 170;
    const Bytes image = testing::RenderPrint(layout);
    FeatureRecord plain, traced;
    ExtractionPlanes planes;
    ASSERT_EQ(ExtractFeatures(image.data(), 400, 400, plain), kExtractOk);
    ASSERT_EQ(ExtractFeatures(image.data(), 400, 400, traced, &planes), kExtractOk);
    EXPECT_EQ(std::memcmp(&plain, &traced, sizeof plain), 0);
    ASSERT_EQ(planes.ridges.size(), 400u * 400u);
    ASSERT_EQ(planes.orientation.size(), 400u * 400u);
    int blackWhereUnreliable = 0, reliableOffFinger = 0, reliableOnFinger = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * 400 + x;
            const bool reliable = planes.orientation[i] < 120;
            blackWhereUnreliable += !reliable && planes.ridges[i] == 0;
            const double r = std::hypot((x - 200) / 150.0, (y - 200) / 170.0);
            if (r > 1.15) reliableOffFinger += reliable;
            if (r < 0.8) reliableOnFinger += reliable;
        }
    EXPECT_EQ(blackWhereUnreliable, 0);
    EXPECT_EQ(reliableOffFinger, 0);
    EXPECT_GT(reliableOnFinger, 0.9 * M_PI * 0.8 * 150 * 0.8 * 170);
}

TEST(MinutiaeExtract, TooFewFeaturesFail) {
    const Bytes flat(400 * 400, 200);
    FeatureRecord r;
    EXPECT_EQ(ExtractFeatures(flat.data(), 400, 400, r), kExtractTooFewFeatures);
    PrintLayout two;
    two.spirals = {{150, 150, 1}, {250, 250, -1}};
    const Bytes image = testing::RenderPrint(two);
    EXPECT_EQ(ExtractFeatures(image.data(), 400, 400, r), kExtractTooFewFeatures);
}

Bytes SpiralBmp(int side, double shift = 0) {
    PrintLayout layout = SpiralPrint(90, 0.35);
    layout.width = layout.height = side;
    for (auto& sp : layout.spirals) { sp.x += shift; sp.y += shift; }
    layout.spirals.push_back({200 + shift, 200 + shift, 1});
    return testing::MakeBmp(testing::RenderPrint(layout), side, side);
}

TEST(MinutiaeExportExtract, RefusesBadArgumentsAndMalformedBitmaps) {
    const Bytes good = SpiralBmp(400);
    Bytes tmpl(1024);
    auto withByte = [&](int offset, std::uint8_t v) { Bytes b = good; b[offset] = v; return b; };
    struct Case { const char* what; Bytes image; int size; };
    const Case cases[] = {
        {"not BM", withByte(0, 'X'), static_cast<int>(good.size())},
        {"16 bits a pixel", withByte(28, 16), static_cast<int>(good.size())},
        {"size below 64 x 64", good, 5173},
        {"size above 2500 x 2500", good, 6251079},
        {"header larger than the buffer", withByte(19, 0x02), static_cast<int>(good.size())},  // width 400 + 512
        {"negative height", withByte(25, 0xFF), static_cast<int>(good.size())},
        {"smaller than 400 wide", SpiralBmp(399), static_cast<int>(SpiralBmp(399).size())},
        {"pixels not right after the palette", withByte(11, 0), static_cast<int>(good.size())},  // offset 54
    };
    for (const Case& c : cases) EXPECT_EQ(LIVESCAN_FeatureExtractMem(c.image.data(), c.size, tmpl.data()), -1) << c.what;
    EXPECT_EQ(LIVESCAN_FeatureExtractMem(nullptr, static_cast<int>(good.size()), tmpl.data()), -1);
    EXPECT_EQ(LIVESCAN_FeatureExtractMem(good.data(), static_cast<int>(good.size()), nullptr), -1);
}

TEST(MinutiaeExportExtract, WritesATemplateAndReportsItsQuality) {
    const Bytes bmp = SpiralBmp(400);
    Bytes tmpl(1024, 0xAA);
    const int q = LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), tmpl.data());
    EXPECT_GT(q, 10);  // a written template never reports a value of a rejected image
    EXPECT_LE(q, 100);
    EXPECT_TRUE(ValidateTemplate(tmpl.data()));
    FeatureRecord r;
    ASSERT_TRUE(DecodeTemplate(tmpl.data(), r));
    EXPECT_EQ(r.minutiaCount, 5);
    // A flat image is rejected by the finger check: its score comes back, the template is zero.
    const Bytes flat = testing::MakeBmp(Bytes(400 * 400, 128), 400, 400);
    const int low = LIVESCAN_FeatureExtractMem(flat.data(), static_cast<int>(flat.size()), tmpl.data());
    EXPECT_GE(low, 0);
    EXPECT_LE(low, 10);
    for (std::uint8_t b : tmpl) ASSERT_EQ(b, 0);
}

TEST(MinutiaeExportExtract, LargeImagesAreCutToTheirCentre) {
    const Bytes bmp = SpiralBmp(640, 120);
    Bytes tmpl(1024);
    ASSERT_GT(LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), tmpl.data()), 10);
    FeatureRecord r;
    ASSERT_TRUE(DecodeTemplate(tmpl.data(), r));
    EXPECT_EQ(r.width, 400);
    EXPECT_EQ(r.height, 400);
    bool centre = false;
    for (int i = 0; i < r.minutiaCount; ++i) centre = centre || std::hypot(r.minutiae[i].x - 200, r.minutiae[i].y - 200) < 5;
    EXPECT_TRUE(centre);
}

TEST(MinutiaeExportExtract, RowsOfAnyWidthAreTakenWithoutPadding) {
    // 402 pixels a row, stored as 402 bytes: its centre is the 400 columns from column 1.
    PrintLayout layout = SpiralPrint(90, 0.35);
    layout.width = 402;
    layout.spirals.push_back({200, 200, 1});
    const Bytes wide = testing::RenderPrint(layout);
    Bytes centre(400 * 400);
    for (int y = 0; y < 400; ++y) std::memcpy(&centre[y * 400], &wide[y * 402 + 1], 400);
    const Bytes wideBmp = testing::MakeBmp(wide, 402, 400), centreBmp = testing::MakeBmp(centre, 400, 400);
    Bytes fromWide(1024), fromCentre(1024);
    ASSERT_GT(LIVESCAN_FeatureExtractMem(wideBmp.data(), static_cast<int>(wideBmp.size()), fromWide.data()), 10);
    ASSERT_GT(LIVESCAN_FeatureExtractMem(centreBmp.data(), static_cast<int>(centreBmp.size()), fromCentre.data()), 10);
    EXPECT_EQ(fromWide, fromCentre);
}

TEST(MinutiaeExportMatch, ArgumentsKindsAndRounding) {
    const Bytes bmp = SpiralBmp(400);
    Bytes tmpl(1024);
    ASSERT_GT(LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), tmpl.data()), 10);
    float score = -1;
    EXPECT_EQ(LIVESCAN_FeatureMatchMem(nullptr, tmpl.data(), &score), -1);
    EXPECT_EQ(LIVESCAN_FeatureMatchMem(tmpl.data(), nullptr, &score), -1);
    EXPECT_EQ(LIVESCAN_FeatureMatchMem(tmpl.data(), tmpl.data(), nullptr), -1);
    ASSERT_EQ(LIVESCAN_FeatureMatchMem(tmpl.data(), tmpl.data(), &score), 1);
    EXPECT_GT(score, 0.5f);
    EXPECT_LE(score, 1.0f);
    EXPECT_FLOAT_EQ(score * 10000, std::round(score * 10000));
    const Bytes zero(1024, 0);
    ASSERT_EQ(LIVESCAN_FeatureMatchMem(zero.data(), tmpl.data(), &score), 1);
    EXPECT_EQ(score, 0.0f);
}

Bytes LegacyOf(const FeatureRecord& r) {
    Bytes b(1024, 0);
    auto put = [&](int word, int v) { b[2 * word] = v & 0xFF; b[2 * word + 1] = (v >> 8) & 0xFF; };
    put(0, r.minutiaCount);
    put(1, 200);
    put(2, 200);
    for (int k = 0; k < r.minutiaCount; ++k) {
        // direction = 240 - 2a/3 for the legacy angle a in degrees
        int degrees = (240 - r.minutiae[k].angle) * 3 / 2;
        if (degrees > 180) degrees -= 360;
        put(4 + 4 * k, r.minutiae[k].x);
        put(5 + 4 * k, r.minutiae[k].y);
        put(6 + 4 * k, degrees);
        put(7 + 4 * k, 5);
    }
    return b;
}

TEST(MinutiaeExportMatch, LegacyTemplatesAreComparedWithEachOtherAndWithTaggedOnes) {
    PrintLayout layout;
    layout.base = testing::Base::Loop;
    for (int i = 0; i < 25; ++i) layout.spirals.push_back({60.0 + (i % 5) * 65 + (i * 7) % 11, 60.0 + (i / 5) * 65 + (i * 13) % 17, i % 2 ? 1 : -1});
    const Bytes image = testing::RenderPrint(layout);
    FeatureRecord r;
    ASSERT_EQ(ExtractFeatures(image.data(), 400, 400, r), kExtractOk);
    ASSERT_GE(r.minutiaCount, 12);
    const Bytes legacy = LegacyOf(r);
    ASSERT_TRUE(IsLegacyTemplate(legacy.data()));
    float score = 0;
    ASSERT_EQ(LIVESCAN_FeatureMatchMem(legacy.data(), legacy.data(), &score), 1);
    EXPECT_GT(score, 0.5f);
    // A tagged template goes to the tagged matcher, whose grid factor counts against the
    // flat grid of a converted template: the same minutiae still score above other ones.
    Bytes tagged(1024), other(1024);
    EncodeTemplate(r, tagged.data());
    PrintLayout otherLayout = layout;
    for (auto& sp : otherLayout.spirals) { sp.x = 400 - sp.x; sp.sign = -sp.sign; }
    const Bytes otherImage = testing::RenderPrint(otherLayout);
    FeatureRecord o;
    ASSERT_EQ(ExtractFeatures(otherImage.data(), 400, 400, o), kExtractOk);
    EncodeTemplate(o, other.data());
    float same = 0, different = 0;
    ASSERT_EQ(LIVESCAN_FeatureMatchMem(legacy.data(), tagged.data(), &same), 1);
    ASSERT_EQ(LIVESCAN_FeatureMatchMem(legacy.data(), other.data(), &different), 1);
    EXPECT_GT(same, different);
    EXPECT_GT(same, 0.1f);
    // Too few legacy minutiae cannot be converted.
    Bytes few = legacy;
    few[0] = 2;
    ASSERT_EQ(LIVESCAN_FeatureMatchMem(few.data(), legacy.data(), &score), 1);
    EXPECT_EQ(score, 0.0f);
}

TEST(MinutiaeExportExtract, CallsFromSeveralThreadsAtOnceGiveTheSameResults) {
    const Bytes a = SpiralBmp(400), b = SpiralBmp(400, 7);
    Bytes ta(1024), tb(1024);
    const int qa = LIVESCAN_FeatureExtractMem(a.data(), static_cast<int>(a.size()), ta.data());
    LIVESCAN_FeatureExtractMem(b.data(), static_cast<int>(b.size()), tb.data());
    float expected = 0;
    LIVESCAN_FeatureMatchMem(ta.data(), tb.data(), &expected);
    std::vector<std::thread> threads;
    std::vector<int> ok(6, 0);
    for (int k = 0; k < 6; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 3; ++round) {
                Bytes t(1024);
                const bool same = LIVESCAN_FeatureExtractMem(a.data(), static_cast<int>(a.size()), t.data()) == qa && t == ta;
                float s = -1;
                LIVESCAN_FeatureMatchMem(ta.data(), tb.data(), &s);
                ok[k] += same && s == expected;
            }
        });
    for (auto& t : threads) t.join();
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ok[k], 3) << k;
}

}  // namespace
}  // namespace vz::fp
