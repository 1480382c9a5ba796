// The public sample set, when it is there: same-finger pairs score above different-finger
// pairs, and the equal error rate stays where it was measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "livescan.h"
#include "scancore/minutiae/tests/fingerprint_folder.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp {
namespace {

TEST(MinutiaeDataset, SameFingerScoresAboveDifferentFingers) {
    const std::string folder = std::string(MINUTIAE_DATA_DIR) + "/fingerprints/fvc2002-db1b";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not there";
    const auto images = testing::LoadFingerprintFolder(folder);
    if (images.size() < 16) GTEST_SKIP() << "too few images in " << folder;
    std::vector<std::vector<std::uint8_t>> templates;
    for (const auto& image : images) {
        const auto padded = testing::PadToCanvas(image, 400);
        const auto bmp = testing::MakeBmp(padded.pixels, padded.width, padded.height);
        std::vector<std::uint8_t> t(1024);
        EXPECT_GT(LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), t.data()), 10)
            << image.finger << "_" << image.impression;
        templates.push_back(std::move(t));
    }
    std::vector<float> genuine, impostor;
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j) {
            float s = 0;
            ASSERT_EQ(LIVESCAN_FeatureMatchMem(templates[i].data(), templates[j].data(), &s), 1);
            (images[i].finger == images[j].finger ? genuine : impostor).push_back(s);
        }
    double eer = 1;
    for (float t = 0; t <= 1.0f; t += 0.005f) {
        const double fnmr = std::count_if(genuine.begin(), genuine.end(), [&](float s) { return s < t; }) / double(genuine.size());
        const double fmr = std::count_if(impostor.begin(), impostor.end(), [&](float s) { return s >= t; }) / double(impostor.size());
        eer = std::min(eer, std::max(fnmr, fmr));
    }
    double g = 0, m = 0;
    for (float s : genuine) g += s;
    for (float s : impostor) m += s;
    g /= genuine.size();
    m /= impostor.size();
    EXPECT_GT(g, m + 0.4) << "genuine mean " << g << ", impostor mean " << m;
    EXPECT_LT(eer, 0.05);  // 4.3 % measured
    RecordProperty("equal_error_rate", std::to_string(eer));
}

}  // namespace
}  // namespace vz::fp
