// The 1024-byte template: layout, round trip, hostile buffers, legacy templates and the
// quality share of the record.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scancore/minutiae/template/template_codec.h"

namespace vz::fp {
namespace {

using Bytes = std::vector<std::uint8_t>;

FeatureRecord MakeRecord(int minutiae, int singular, unsigned seed = 1) {
    FeatureRecord r;
    std::memset(&r, 0, sizeof r);
    std::mt19937 rng(seed);
    r.format = kFormatTag;
    r.headerLength = 8;
    r.width = r.height = 400;
    r.patternClass = 4;
    r.ridgeDensity = 140;
    r.ridgePeriod = 55;
    for (int i = 0; i < 8; ++i) r.traceEnds[i] = static_cast<std::int16_t>(rng() % 512);
    r.gridCols = r.gridRows = 25;
    for (int i = 0; i < kGridCells; ++i) r.grid[i] = (rng() % 5 == 0) ? 255 : static_cast<std::uint8_t>((rng() % 15) * 8);
    r.singularCount = static_cast<std::uint8_t>(singular);
    for (int k = 0; k < singular; ++k) {
        const bool core = k == 0;
        r.singular[k] = {static_cast<std::int16_t>(rng() % 400), static_cast<std::int16_t>(rng() % 400),
                         static_cast<std::uint8_t>(core ? rng() % 240 : 255), static_cast<std::uint8_t>(core)};
    }
    r.minutiaCount = static_cast<std::uint8_t>(minutiae);
    for (int i = 0; i < minutiae; ++i)
        r.minutiae[i] = {static_cast<std::int16_t>(rng() % 400), static_cast<std::int16_t>(rng() % 400),
                         static_cast<std::uint8_t>(rng() % 240), static_cast<std::uint8_t>(rng() % 256),
                         static_cast<std::uint8_t>(rng() % 64), static_cast<std::uint8_t>(rng() % 2)};
    return r;
}

Bytes Encode(const FeatureRecord& r) {
    Bytes b(kTemplateBytes, 0xCC);
    EncodeTemplate(r, b.data());
    return b;
}

int UsedLength(const Bytes& b) { return (b[0] << 8) | b[1]; }

TEST(MinutiaeTemplate, LayoutOfAFullTemplate) {
    const Bytes b = Encode(MakeRecord(20, 2));
    EXPECT_EQ(UsedLength(b), 477);
    EXPECT_EQ(b[2], 0x40);
    EXPECT_EQ(b[3], 8);
    EXPECT_EQ(b[4], 0x01);
    EXPECT_EQ(b[5], 0x90);
    EXPECT_EQ(b[8], 'A');
    EXPECT_EQ(b[13], 'B');
    EXPECT_EQ(b[24], 'C');
    EXPECT_EQ((b[25] << 8) | b[26], 316);
    EXPECT_EQ(b[342], 'D');
    for (int i = 477; i < kTemplateBytes; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_TRUE(ValidateTemplate(b.data()));
}

TEST(MinutiaeTemplate, PointsAndGridCellsPackAsSpecifiedBytes) {
    FeatureRecord r = MakeRecord(1, 1);
    r.minutiae[0] = {201, 300, 100, 30, 40, 1};
    r.singular[0] = {17, 5, 255, 0};
    r.grid[0] = 0;
    r.grid[1] = 119;
    r.grid[2] = 255;
    const Bytes b = Encode(r);
    EXPECT_EQ(b[26 + 3], 0x0E);           // cells 0 and 119 -> nibbles 0 and 14
    EXPECT_EQ(b[26 + 4] >> 4, 15);        // 255 -> nibble 15
    const std::uint8_t delta[] = {0x08, 0x80, 0x05, 0xFF};
    EXPECT_EQ(0, std::memcmp(&b[345], delta, 4));
    const int e = 342 + 2 + 1 + 4;
    EXPECT_EQ(b[e], 'E');
    EXPECT_EQ(b[e + 1], 4);               // (6 * 1 + 2) / 2
    const std::uint8_t minutia[] = {0x64, 0x81, 0x2C, 0x64, 0x1E, 0xA8};
    EXPECT_EQ(0, std::memcmp(&b[e + 3], minutia, 6));
    FeatureRecord back;
    ASSERT_TRUE(DecodeTemplate(b.data(), back));
    EXPECT_EQ(back.grid[0], 0);
    EXPECT_EQ(back.grid[1], 112);
    EXPECT_EQ(back.grid[2], 255);
    EXPECT_EQ(back.singular[0].isCore, 0);
}

TEST(MinutiaeTemplate, RoundTripIsByteExact) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        const FeatureRecord r = MakeRecord(static_cast<int>(seed % 51), static_cast<int>(seed % 5), seed);
        const Bytes b = Encode(r);
        FeatureRecord back;
        ASSERT_TRUE(DecodeTemplate(b.data(), back)) << seed;
        EXPECT_EQ(Encode(back), b) << seed;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(back.traceEnds[i], r.traceEnds[i]) << seed;  // 9-bit values survive
        EXPECT_EQ(back.minutiaCount, r.minutiaCount);
        for (int i = 0; i < r.minutiaCount; ++i) {
            EXPECT_EQ(back.minutiae[i].x, r.minutiae[i].x);
            EXPECT_EQ(back.minutiae[i].y, r.minutiae[i].y);
            EXPECT_EQ(back.minutiae[i].angle, r.minutiae[i].angle);
            EXPECT_EQ(back.minutiae[i].quality, r.minutiae[i].quality);
            EXPECT_EQ(back.minutiae[i].type, r.minutiae[i].type);
        }
    }
}

TEST(MinutiaeTemplate, GoldenBytes) {
    FeatureRecord r = MakeRecord(3, 2, 99);
    const Bytes b = Encode(r);
    std::string hex;
    char buf[3];
    for (int i = 0; i < UsedLength(b); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        hex += buf;
    }
    EXPECT_EQ(UsedLength(b), 375);
    // The header, blocks A and B and the last 40 bytes (blocks D and E) of a fixed record.
    EXPECT_EQ(hex.substr(0, 48), "01774008019001904103048c3742094088d72a864ba1a444");
    EXPECT_EQ(hex.substr(hex.size() - 80), "2d1f7cf9dc1fef4409027d013c9f7c802dff450a038b00edc7698671814833c7824f002dc3ee1900");
}

TEST(MinutiaeTemplate, ValidationRejectsWhatCannotBeATemplateOfThisScanner) {
    const Bytes good = Encode(MakeRecord(12, 1));
    ASSERT_TRUE(ValidateTemplate(good.data()));
    struct Case { const char* what; int offset; std::uint8_t value; };
    const Case cases[] = {{"format", 2, 'A'}, {"header length", 3, 9}, {"width", 5, 0x80}, {"height", 7, 0x00},
                          {"byte after the used length", 900, 1}, {"used length over 1024", 0, 0x05},
                          {"class above 10", 10, 11}};
    for (const Case& c : cases) {
        Bytes b = good;
        b[c.offset] = c.value;
        EXPECT_FALSE(ValidateTemplate(b.data())) << c.what;
    }
    Bytes tiny(kTemplateBytes, 0);
    tiny[1] = 8;
    tiny[2] = '@';
    tiny[3] = 8;
    tiny[4] = tiny[6] = 0x01;
    tiny[5] = tiny[7] = 0x90;
    EXPECT_TRUE(ValidateTemplate(tiny.data()));
}

TEST(MinutiaeTemplate, DecodingChecksEveryCountAndSize) {
    const Bytes good = Encode(MakeRecord(12, 2));
    const int e = 342 + 2 + 1 + 8;  // tag E of a record with two singular points
    struct Case { const char* what; int offset; std::uint8_t value; };
    const Case cases[] = {{"minutia count over 50", e + 2, 51},
                          {"minutia count beyond its block", e + 2, 40},
                          {"singular count over 4", 344, 9},
                          {"grid larger than 625 cells", 28, 26},
                          {"grid length beyond the used length", 25, 0x09},
                          {"used length inside a block", 1, 0x80}};
    for (const Case& c : cases) {
        Bytes b = good;
        b[c.offset] = c.value;
        FeatureRecord r;
        EXPECT_FALSE(DecodeTemplate(b.data(), r)) << c.what;
        EXPECT_EQ(r.minutiaCount, 0) << c.what;
    }
    // Unknown blocks are stepped over.
    Bytes b = good;
    FeatureRecord before, after;
    ASSERT_TRUE(DecodeTemplate(b.data(), before));
    b[8] = 'Z';
    ASSERT_TRUE(DecodeTemplate(b.data(), after));
    EXPECT_EQ(after.minutiaCount, before.minutiaCount);
    EXPECT_EQ(after.patternClass, 0);
}

TEST(MinutiaeTemplate, RandomBuffersNeverDecodeOutOfRange) {
    std::mt19937 rng(3);
    Bytes b(kTemplateBytes);
    for (int round = 0; round < 3000; ++round) {
        for (auto& v : b) v = static_cast<std::uint8_t>(rng());
        if (round % 2) { b[0] = 0x02; b[1] = static_cast<std::uint8_t>(rng()); b[3] = 8; }
        FeatureRecord r;
        if (DecodeTemplate(b.data(), r)) {
            ASSERT_LE(r.minutiaCount, kMaxMinutiae);
            ASSERT_LE(r.singularCount, kMaxSingular);
            ASSERT_LE(r.gridCols * r.gridRows, kGridCells);
        }
    }
}

Bytes Legacy(const std::vector<std::array<int, 4>>& minutiae, int w1 = 0, int w2 = 0) {
    Bytes b(kTemplateBytes, 0);
    auto put = [&](int word, int v) { b[2 * word] = v & 0xFF; b[2 * word + 1] = (v >> 8) & 0xFF; };
    put(0, static_cast<int>(minutiae.size()));
    put(1, w1);
    put(2, w2);
    for (std::size_t k = 0; k < minutiae.size(); ++k)
        for (int i = 0; i < 4; ++i) put(4 + 4 * static_cast<int>(k) + i, minutiae[k][i]);
    return b;
}

TEST(MinutiaeLegacyTemplate, RecognisedByItsRanges) {
    EXPECT_TRUE(IsLegacyTemplate(Legacy({{10, 20, 0, 3}, {30, 40, 90, 8}, {50, 60, -90, 1}}).data()));
    EXPECT_FALSE(IsLegacyTemplate(Legacy({}).data()));
    EXPECT_FALSE(IsLegacyTemplate(Legacy({{10, 20, 0, 3}}, 400).data()));
    EXPECT_FALSE(IsLegacyTemplate(Legacy({{10, 20, 0, 9}, {30, 40, 90, 8}}).data()));  // half out of range
    const Bytes tagged = Encode(MakeRecord(20, 1));
    EXPECT_EQ(ClassifyTemplateKind(tagged.data()), 2);
    EXPECT_EQ(ClassifyTemplateKind(Legacy({{10, 20, 0, 3}, {1, 2, 3, 4}, {5, 6, 7, 8}}).data()), 1);
    Bytes zero(kTemplateBytes, 0);
    EXPECT_EQ(ClassifyTemplateKind(zero.data()), 0);
}

TEST(MinutiaeLegacyTemplate, ConversionOrdersByGradeAndTurnsAngles) {
    const Bytes legacy = Legacy({{10, 20, 0, 3}, {30, 40, 90, 8}, {50, 60, -90, 1}, {70, 80, 180, 8}});
    Bytes out(kTemplateBytes);
    ASSERT_EQ(ConvertLegacyTemplate(legacy.data(), out.data()), 1);
    ASSERT_TRUE(ValidateTemplate(out.data()));
    FeatureRecord r;
    ASSERT_TRUE(DecodeTemplate(out.data(), r));
    ASSERT_EQ(r.minutiaCount, 4);
    struct Expect { int x, angle, quality; };
    const Expect expect[] = {{30, 180, 60}, {70, 120, 60}, {10, 0, 35}, {50, 60, 25}};  // angle 0 wraps to 0, not 240
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.minutiae[i].x, expect[i].x) << i;
        EXPECT_EQ(r.minutiae[i].angle, expect[i].angle) << i;
        EXPECT_EQ(r.minutiae[i].quality, expect[i].quality) << i;
        EXPECT_EQ(r.minutiae[i].orientationSpread, 30);
    }
    EXPECT_EQ(r.patternClass, kClassNoCore);
    EXPECT_EQ(r.grid[0], 96);  // 100 kept to 12 degrees
    EXPECT_EQ(ConvertLegacyTemplate(nullptr, out.data()), -100);
    EXPECT_EQ(ConvertLegacyTemplate(Legacy({{1, 1, 1, 1}, {2, 2, 2, 2}}).data(), out.data()), -110);
}

TEST(MinutiaeTemplateQuality, ScoreFromCoresAndMinutiaQuality) {
    FeatureRecord r = MakeRecord(20, 0);
    for (int i = 0; i < 20; ++i) r.minutiae[i].quality = 48;  // b = 32
    EXPECT_EQ(TemplateQualityScore(r), 32);
    r.singularCount = 1;
    r.singular[0] = {100, 100, 60, 1};
    EXPECT_EQ(TemplateQualityScore(r), 49 + 32 + 10);
    r.minutiaCount = 8;  // b = 2 * 32 / 3 = 21
    EXPECT_EQ(TemplateQualityScore(r), 49 + 21 + 8);
    r.minutiaCount = 2;
    EXPECT_EQ(TemplateQualityScore(r), 0);
    EXPECT_FALSE(IsValidFeatureRecord(r));
}

}  // namespace
}  // namespace vz::fp
