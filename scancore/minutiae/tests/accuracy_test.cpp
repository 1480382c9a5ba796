// Accuracy of the two exports through libscancore.so, with the driver's own finger
// quality, on every sample set there is: each given folder and its scaled, turned and
// cropped copies. Each set's equal error rate has a bound a little above what it measures,
// so that a change that costs one set shows here even when it helps another.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "livescan.h"
#include "scancore/minutiae/tests/sample_sets.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp::testing {
namespace {

struct Scores {
    int failed = 0;
    std::vector<float> genuine, impostor;
};

Scores ScoreSet(const SampleSet& set) {
    Scores out;
    std::vector<std::vector<unsigned char>> templates;
    for (const FolderImage& image : set.images) {
        const FolderImage padded = PadToCanvas(image, 400);
        const auto bmp = MakeBmp(padded.pixels, padded.width, padded.height);
        std::vector<unsigned char> t(LIVESCAN_TEMPLATE_SIZE);
        out.failed += LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), t.data()) <= 10;
        templates.push_back(std::move(t));
    }
    for (std::size_t i = 0; i < templates.size(); ++i)
        for (std::size_t j = i + 1; j < templates.size(); ++j) {
            float s = -1;
            EXPECT_EQ(LIVESCAN_FeatureMatchMem(templates[i].data(), templates[j].data(), &s), 1);
            (set.images[i].finger == set.images[j].finger ? out.genuine : out.impostor).push_back(s);
        }
    return out;
}

double ShareBelow(const std::vector<float>& v, float t) {
    return std::count_if(v.begin(), v.end(), [&](float s) { return s < t; }) / double(std::max<std::size_t>(v.size(), 1));
}

// Equal error rates in percent, measured then, with room for about two genuine pairs in
// 280. The cropped copy of the first set keeps less than half of each print: its pairs
// overlap too little for the pair matcher, which its bound owns up to.
const std::map<std::string, double> kEqualErrorBound = {
    {"fvc2002-db1b", 3.2},              // 2.50 measured
    {"fvc2002-db1b/scaled-0.88", 4.0},  // 3.21 measured
    {"fvc2002-db1b/scaled-1.14", 4.3},  // 3.57 measured
    {"fvc2002-db1b/turned+25", 3.9},    // 3.21 measured
    {"fvc2002-db1b/turned-25", 4.3},    // 3.57 measured
    {"fvc2002-db1b/cropped-2/3", 15.7}, // 15.00 measured
    {"fvc2004-db3b", 2.5},              // 1.79 measured
    {"fvc2004-db3b/scaled-0.88", 3.6},  // 2.86 measured
    {"fvc2004-db3b/scaled-1.14", 3.8},  // 3.06 measured
    {"fvc2004-db3b/turned+25", 2.5},    // 1.81 measured
    {"fvc2004-db3b/turned-25", 3.2},    // 2.50 measured
    {"fvc2004-db3b/cropped-2/3", 5.0},  // 4.29 measured
};

// Under a sanitizer the given sets alone run every path of the extractor and matcher;
// their copies would take several minutes more and find nothing the plain build misses.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAugmentedSets = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAugmentedSets = false;
#else
constexpr bool kAugmentedSets = true;
#endif
#else
constexpr bool kAugmentedSets = true;
#endif

TEST(MinutiaeAccuracy, EverySampleSetStaysWithinItsErrorBound) {
    const auto folders = SampleFolders(MINUTIAE_DATA_DIR);
    if (folders.empty()) GTEST_SKIP() << "no sample set is there";
    for (const std::string& folder : folders)
        for (const SampleSet& set : SetsOfFolder(folder, kAugmentedSets)) {
            SCOPED_TRACE(set.name);
            if (set.images.size() < 16) continue;
            const Scores s = ScoreSet(set);
            const ErrorRates rates = MeasureErrorRates(s.genuine, s.impostor);
            EXPECT_EQ(s.failed, 0) << "every print gives a template";
            const auto bound = kEqualErrorBound.find(set.name);
            ASSERT_NE(bound, kEqualErrorBound.end()) << "a set without a bound";
            EXPECT_LE(100 * rates.eer, bound->second) << "FNMR at FMR 1 %: " << 100 * rates.fnmrAtFmr1;
            RecordProperty(set.name + " EER", std::to_string(100 * rates.eer));
            // At the export's acceptance (0.5 in mode 1) impostors pass at most once in a
            // thousand.
            EXPECT_LE(1 - ShareBelow(s.impostor, 0.5f), 0.002);
        }
}

// The genuine scores of the given sets: most pairs of one finger score at the top of the
// scale, and few of them have next to no agreement.
TEST(MinutiaeAccuracy, GenuineScoresSitAtTheTopOfTheScale) {
    const auto folders = SampleFolders(MINUTIAE_DATA_DIR);
    if (folders.empty()) GTEST_SKIP() << "no sample set is there";
    for (const std::string& folder : folders) {
        const SampleSet set = SetsOfFolder(folder, false).front();
        SCOPED_TRACE(set.name);
        const Scores s = ScoreSet(set);
        ASSERT_GE(s.genuine.size(), 100u);
        std::vector<float> g = s.genuine;
        std::sort(g.begin(), g.end());
        EXPECT_EQ(g[g.size() / 2], 1.0f) << "the median genuine pair scores the most";
        EXPECT_GE(g[g.size() / 4], 0.7f) << "three quarters at 0.7 or more";
        EXPECT_LE(ShareBelow(s.genuine, 0.5f), 0.15) << "genuine pairs refused at the export's acceptance";
        EXPECT_LE(ShareBelow(s.genuine, 0.1f), 0.04) << "genuine pairs with next to no agreement";
    }
}

}  // namespace
}  // namespace vz::fp::testing
