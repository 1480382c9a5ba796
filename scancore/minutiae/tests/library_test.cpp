// The two exports through libscancore.so itself, with the driver's own finger check.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "livescan.h"
#include "scancore/minutiae/tests/fingerprint_folder.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace {

TEST(MinutiaeLibrary, SampleImagesGiveTemplatesThatMatchTheirOwnFinger) {
    const std::string folder = std::string(MINUTIAE_DATA_DIR) + "/fingerprints/fvc2002-db1b";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not there";
    auto images = vz::fp::testing::LoadFingerprintFolder(folder);
    if (images.size() < 3) GTEST_SKIP() << "too few images";
    images.resize(std::min<std::size_t>(images.size(), 9));
    std::vector<std::vector<unsigned char>> templates;
    for (const auto& image : images) {
        const auto padded = vz::fp::testing::PadToCanvas(image, 400);
        const auto bmp = vz::fp::testing::MakeBmp(padded.pixels, padded.width, padded.height);
        std::vector<unsigned char> t(LIVESCAN_TEMPLATE_SIZE);
        const int q = LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), t.data());
        EXPECT_GT(q, 10) << image.finger << "_" << image.impression;
        EXPECT_LE(q, 100);
        templates.push_back(t);
        // The unpadded image is smaller than 400 pixels: refused rather than a template
        // that could never match.
        const auto small = vz::fp::testing::MakeBmp(image.pixels, image.width, image.height);
        if (image.width < 400 || image.height < 400) {
            EXPECT_EQ(LIVESCAN_FeatureExtractMem(small.data(), static_cast<int>(small.size()), t.data()), -1);
        }
    }
    float same = 0, other = 0;
    ASSERT_EQ(LIVESCAN_FeatureMatchMem(templates[0].data(), templates[1].data(), &same), 1);
    ASSERT_EQ(LIVESCAN_FeatureMatchMem(templates[0].data(), templates[8].data(), &other), 1);
    EXPECT_GT(same, other) << images[0].finger << " vs " << images[8].finger;
}

TEST(MinutiaeLibrary, BlankFrameIsRejectedWithAZeroTemplate) {
    const auto bmp = vz::fp::testing::MakeBmp(std::vector<std::uint8_t>(640 * 640, 230), 640, 640);
    std::vector<unsigned char> t(LIVESCAN_TEMPLATE_SIZE, 0x55);
    const int q = LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), t.data());
    EXPECT_GE(q, 0);
    EXPECT_LE(q, 10);
    for (unsigned char b : t) ASSERT_EQ(b, 0);
}

}  // namespace
