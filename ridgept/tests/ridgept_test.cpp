// GetSglPosition and its stages on synthetic prints with cores and deltas at known places,
// and against the minutiae extractor's cores on the public sample set.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "ridgept/ridgept.h"
#include "ridgept/singular_point_extractor.h"
#include "scancore/minutiae/extract/extract_features.h"
#include "scancore/minutiae/tests/fingerprint_folder.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace {

using vz::fp::testing::Base;
using vz::fp::testing::PrintLayout;
using vz::ridgept::Point;

TEST(RidgeptExport, RefusesBadArguments) {
    const std::vector<unsigned char> image(64 * 64, 128);
    int x = 7, y = 8;
    EXPECT_EQ(GetSglPosition(nullptr, 64, 64, &x, &y), -1);
    EXPECT_EQ(GetSglPosition(image.data(), 64, 64, nullptr, &y), -1);
    EXPECT_EQ(GetSglPosition(image.data(), 64, 64, &x, nullptr), -1);
    EXPECT_EQ(GetSglPosition(image.data(), 31, 64, &x, &y), -1);
    EXPECT_EQ(GetSglPosition(image.data(), 64, 0, &x, &y), -1);
    EXPECT_EQ(GetSglPosition(image.data(), 5000, 64, &x, &y), -1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST(RidgeptExport, ImageWithoutRidgesFindsNothingAndLeavesTheOutputs) {
    const std::vector<unsigned char> image(200 * 180, 200);
    int x = 7, y = 8;
    EXPECT_EQ(GetSglPosition(image.data(), 200, 180, &x, &y), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST(RidgeptExport, LoopCoreIsReportedWhereItIs) {
    struct Case { double x, y, opening; };
    const Case cases[] = {{200, 170, 90}, {170, 200, 60}, {230, 190, 120}, {190, 230, 95}};
    for (const Case& c : cases) {
        PrintLayout layout;
        layout.base = Base::Loop;
        layout.cx = c.x;
        layout.cy = c.y;
        layout.opening = c.opening;
        const auto image = vz::fp::testing::RenderPrint(layout);
        int x = -1, y = -1;
        ASSERT_EQ(GetSglPosition(image.data(), 400, 400, &x, &y), 1) << c.x << "," << c.y;
        EXPECT_LE(std::hypot(x - c.x, y - c.y), 10.0) << c.x << "," << c.y << " got " << x << "," << y;
    }
}

TEST(RidgeptExport, WhorlReportsItsUpperCoreAndADeltaIsNoCore) {
    PrintLayout whorl;
    whorl.base = Base::Whorl;
    whorl.cx = 200;
    whorl.cy = 200;
    whorl.whorlHalfLength = 30;
    const auto image = vz::fp::testing::RenderPrint(whorl);
    int x = -1, y = -1;
    ASSERT_EQ(GetSglPosition(image.data(), 400, 400, &x, &y), 2);
    EXPECT_LE(std::hypot(x - 200.0, y - 170.0), 12.0) << x << "," << y;
    PrintLayout delta;
    delta.base = Base::Delta;
    delta.cx = 200;
    delta.cy = 260;
    const auto deltaImage = vz::fp::testing::RenderPrint(delta);
    vz::ridgept::SingularPointExtractor extractor(400, 400);
    std::vector<std::uint8_t> out(400 * 400);
    extractor.Run(deltaImage.data(), out.data());
    EXPECT_TRUE(extractor.cores().empty());
    ASSERT_EQ(extractor.deltas().size(), 1u);
    EXPECT_LE(std::hypot(extractor.deltas()[0].column - 200.0, extractor.deltas()[0].row - 260.0), 10.0);
    EXPECT_EQ(out[260 * 400 + 200], 255);  // deltas are drawn white
}

TEST(RidgeptStages, ALoopWindsPositiveAndADeltaNegative) {
    for (Base base : {Base::Loop, Base::Delta}) {
        PrintLayout layout;
        layout.base = base;
        layout.cx = layout.cy = 200;
        const auto image = vz::fp::testing::RenderPrint(layout);
        vz::ridgept::SingularPointExtractor extractor(400, 400);
        std::vector<std::uint8_t> out(400 * 400);
        extractor.Run(image.data(), out.data());
        const vz::ridgept::RingWalk walk = extractor.WalkRing(12, 200, 200);
        EXPECT_EQ(walk.poincare, base == Base::Loop ? 12 : -12);
        EXPECT_EQ(extractor.WalkRing(12, 60, 60).poincare, 0);  // away from the singular point
        EXPECT_TRUE(extractor.WalkRing(12, 5, 200).atBorder);
    }
}

TEST(RidgeptStages, ReportedCoreIsTheUpperOneAndTheSecondOnATie) {
    const std::vector<Point> one{{50, 60, 0, 90}};
    EXPECT_EQ(vz::ridgept::ReportedCore(one), &one[0]);
    const std::vector<Point> two{{80, 10, 0, 90}, {40, 20, 0, 85}};
    EXPECT_EQ(vz::ridgept::ReportedCore(two), &two[1]);
    const std::vector<Point> tie{{40, 10, 0, 90}, {40, 20, 0, 85}};
    EXPECT_EQ(vz::ridgept::ReportedCore(tie), &tie[1]);
    EXPECT_EQ(vz::ridgept::ReportedCore({}), nullptr);
}

TEST(RidgeptDataset, AgreesWithTheExtractorsCore) {
    const std::string folder = std::string(RIDGEPT_DATA_DIR) + "/fingerprints/fvc2002-db1b";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not there";
    int both = 0, agree = 0;
    for (const auto& image : vz::fp::testing::LoadFingerprintFolder(folder)) {
        const auto padded = vz::fp::testing::PadToCanvas(image, 400);
        int x = -1, y = -1;
        const int n = GetSglPosition(padded.pixels.data(), padded.width, padded.height, &x, &y);
        vz::fp::FeatureRecord r;
        if (vz::fp::ExtractFeatures(padded.pixels.data(), 400, 400, r) < 0 || n <= 0) continue;
        int cx = -1, cy = -1;
        for (int i = 0; i < r.singularCount; ++i)
            if (r.singular[i].isCore && (cx < 0 || r.singular[i].y < cy)) { cx = r.singular[i].x; cy = r.singular[i].y; }
        if (cx < 0) continue;
        ++both;
        agree += std::abs(cx - x) <= 16 && std::abs(cy - y) <= 16;
    }
    ASSERT_GT(both, 20);
    EXPECT_GE(agree * 100, 75 * both) << agree << " of " << both;
}

}  // namespace
