// The public sample set, when it is there: both vector paths give the same templates.
// (Accuracy is measured through libscancore.so, in accuracy_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "livescan.h"
#include "scancore/imaging/vector_path.h"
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

// The baseline path, which processors without AVX2 take, must give the templates of the
// vector path this processor runs.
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
