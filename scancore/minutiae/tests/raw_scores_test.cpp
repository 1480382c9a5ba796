// The raw similarities of the public sample set under every mode and both comparison
// paths. The export's score stops at 1.0 (a raw 100), so a change in a strong match or
// under another threshold would pass its pinned digest unseen; this one holds them all.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "livescan.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/tests/fingerprint_folder.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace vz::fp {
namespace {

std::vector<std::vector<std::uint8_t>> SampleTemplates() {
    std::vector<std::vector<std::uint8_t>> out;
    const std::string folder = std::string(MINUTIAE_DATA_DIR) + "/fingerprints/fvc2002-db1b";
    if (!std::filesystem::is_directory(folder)) return out;
    for (const auto& image : testing::LoadFingerprintFolder(folder)) {
        const auto padded = testing::PadToCanvas(image, 400);
        const auto bmp = testing::MakeBmp(padded.pixels, padded.width, padded.height);
        std::vector<std::uint8_t> t(1024);
        LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), t.data());
        out.push_back(std::move(t));
    }
    return out;
}

TEST(MinutiaeRawScores, EveryModeAndBothPathsStayAsPinned) {
    const auto templates = SampleTemplates();
    if (templates.size() != 80) GTEST_SKIP() << "the sample set is not there";
    std::uint64_t digest = 1469598103934665603ULL;
    auto mix = [&](int value) {
        for (int k = 0; k < 4; ++k) digest = (digest ^ ((static_cast<std::uint32_t>(value) >> (8 * k)) & 0xff)) * 1099511628211ULL;
    };
    int strong = 0;  // raw scores the export cannot tell apart
    for (const auto& a : templates)
        for (const auto& b : templates) {
            for (int mode = 0; mode < 3; ++mode) {
                const int s = MatchTemplates(a.data(), b.data(), mode);
                strong += s > 100;
                mix(s);
            }
            mix(MatchTemplatesPlain(a.data(), b.data(), 0));
        }
    EXPECT_GT(strong, 0);
    EXPECT_EQ(digest, 0xc79000b4c022212dULL) << std::hex << digest;
}

}  // namespace
}  // namespace vz::fp
