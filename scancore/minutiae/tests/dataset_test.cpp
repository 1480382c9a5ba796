// The public sample set, when it is there: same-finger pairs score above different-finger
// pairs, and the equal error rate stays where it was measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "livescan.h"
#include "scancore/minutiae/common/vector_path.h"
#include "scancore/minutiae/tests/fingerprint_folder.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp {
namespace {

struct SampleSet {
    std::vector<testing::FolderImage> images;
    std::vector<int> results;
    std::vector<std::vector<std::uint8_t>> templates;
};

// The sample set's images and templates, extracted once for the tests below.
const SampleSet& Samples() {
    static const SampleSet set = [] {
        SampleSet s;
        const std::string folder = std::string(MINUTIAE_DATA_DIR) + "/fingerprints/fvc2002-db1b";
        if (!std::filesystem::is_directory(folder)) return s;
        s.images = testing::LoadFingerprintFolder(folder);
        for (const auto& image : s.images) {
            const auto padded = testing::PadToCanvas(image, 400);
            const auto bmp = testing::MakeBmp(padded.pixels, padded.width, padded.height);
            std::vector<std::uint8_t> t(1024);
            s.results.push_back(LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), t.data()));
            s.templates.push_back(std::move(t));
        }
        return s;
    }();
    return set;
}

TEST(MinutiaeDataset, SameFingerScoresAboveDifferentFingers) {
    const SampleSet& set = Samples();
    if (set.images.size() < 16) GTEST_SKIP() << "the sample set is not there";
    const auto& images = set.images;
    const auto& templates = set.templates;
    for (std::size_t i = 0; i < images.size(); ++i)
        EXPECT_GT(set.results[i], 10) << images[i].finger << "_" << images[i].impression;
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

// Stored templates and the thresholds hosts chose stay valid only while extraction and
// comparison give the same bytes and scores: faster code must not move them.
TEST(MinutiaeDataset, TemplatesAndScoresStayAsPinned) {
    const SampleSet& set = Samples();
    if (set.images.size() != 80) GTEST_SKIP() << "the sample set is not there";
    std::uint64_t templates = 1469598103934665603ULL, scores = 1469598103934665603ULL;
    auto mix = [](std::uint64_t& h, std::uint8_t byte) { h = (h ^ byte) * 1099511628211ULL; };
    for (std::size_t i = 0; i < set.templates.size(); ++i) {
        mix(templates, static_cast<std::uint8_t>(set.results[i]));
        for (std::uint8_t b : set.templates[i]) mix(templates, b);
    }
    for (std::size_t i = 0; i < set.templates.size(); ++i)
        for (std::size_t j = 0; j < set.templates.size(); ++j) {
            float s = -1;
            const int r = LIVESCAN_FeatureMatchMem(set.templates[i].data(), set.templates[j].data(), &s);
            std::uint32_t bits;
            std::memcpy(&bits, &s, sizeof bits);
            mix(scores, static_cast<std::uint8_t>(r));
            for (int k = 0; k < 4; ++k) mix(scores, static_cast<std::uint8_t>(bits >> (8 * k)));
        }
    EXPECT_EQ(templates, 0x06a7b0ae49459596ULL) << std::hex << templates;
    EXPECT_EQ(scores, 0x34e17d051488c58dULL) << std::hex << scores;
}

// The pinned bytes above come from whichever path this processor runs; the baseline path,
// which processors without AVX2 take, must give the same templates.
TEST(MinutiaeDataset, BaselineVectorPathGivesTheSameTemplates) {
    const SampleSet& set = Samples();
    if (set.images.empty()) GTEST_SKIP() << "the sample set is not there";
    const ScopedVectorPath baseline(VectorPath::Baseline);
    for (std::size_t i = 0; i < set.images.size(); ++i) {
        const auto padded = testing::PadToCanvas(set.images[i], 400);
        const auto bmp = testing::MakeBmp(padded.pixels, padded.width, padded.height);
        std::vector<std::uint8_t> t(1024);
        EXPECT_EQ(LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), t.data()), set.results[i]);
        EXPECT_EQ(t, set.templates[i]) << set.images[i].finger << "_" << set.images[i].impression;
    }
}

}  // namespace
}  // namespace vz::fp
