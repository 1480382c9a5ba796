// How much of each genuine pair a cropped copy of a set leaves to match: the pair is laid
// on each other by the alignment its whole prints give, and the minutiae that agree there
// are counted inside both crops.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/match/matcher.h"
#include "scancore/minutiae/template/template_codec.h"
#include "scancore/minutiae/tests/sample_sets.h"
#include "scancore/minutiae/tools/diagnosis.h"

namespace vz::fp::diagnosis {

namespace {

using testing::FolderImage;

// The extractor finds nothing this close to where a print is cut off.
constexpr int kEdge = 8;
// A partner within this reach, in pixels and direction units.
constexpr int kReach = 12;

struct Window {
    int x0, y0, x1, y1;
    bool Holds(int x, int y) const { return x >= x0 + kEdge && x < x1 - kEdge && y >= y0 + kEdge && y < y1 - kEdge; }
};

// Where the cropped copy of an image lies on the canvas the extractor sees (the crop keeps
// the middle of the print, and both are centred on the canvas).
Window CropWindow(const FolderImage& image) {
    const FolderImage cropped = testing::Augment(image, testing::Augmentation::CropTwoThirds);
    const int x0 = (std::max(cropped.width, kCanvas) - cropped.width) / 2, y0 = (std::max(cropped.height, kCanvas) - cropped.height) / 2;
    return {x0, y0, x0 + cropped.width, y0 + cropped.height};
}

bool Extract(const FolderImage& image, FeatureRecord& r, std::vector<std::uint8_t>& t) {
    return ExtractPadded(image, t) > 10 && DecodeTemplate(t.data(), r);
}

// Minutiae of p that, under the alignment of the whole prints, have a partner in q and lie
// inside both crops; -1 when the whole prints give no alignment to go by.
int AgreeingInsideBothCrops(const FeatureRecord& p, const FeatureRecord& q, const Window& wp, const Window& wq) {
    for (const bool forward : {true, false}) {
        FeatureRecord a = forward ? p : q;
        const FeatureRecord& b = forward ? q : p;
        const Window &wa = forward ? wp : wq, &wb = forward ? wq : wp;
        const FeatureRecord original = a;
        ComparisonState state;
        if (PairMatch(a, b, true, ModeThreshold(1), ScoreFlavor::Template, state).score < ModeThreshold(1)) continue;
        int agreeing = 0;
        for (int i = 0; i < a.minutiaCount; ++i) {
            const MinutiaRecord &m = a.minutiae[i], &o = original.minutiae[i];
            if (!wa.Holds(o.x, o.y) || !wb.Holds(m.x, m.y)) continue;
            for (int k = 0; k < b.minutiaCount; ++k) {
                const MinutiaRecord& n = b.minutiae[k];
                const int dx = n.x - m.x, dy = n.y - m.y;
                if (dx * dx + dy * dy <= kReach * kReach && DirectionDifference(n.angle, m.angle) <= kReach && wb.Holds(n.x, n.y)) {
                    ++agreeing;
                    break;
                }
            }
        }
        return agreeing;
    }
    return -1;
}

}  // namespace

int CropOverlap(const std::string& folder) {
    const auto sets = testing::SetsOfFolder(folder, false);
    if (sets.empty() || sets.front().images.empty()) {
        std::fprintf(stderr, "no images in %s\n", folder.c_str());
        return 1;
    }
    const auto& images = sets.front().images;
    std::vector<FeatureRecord> records(images.size());
    std::vector<bool> extracted(images.size());
    std::vector<std::uint8_t> scratch;
    for (std::size_t i = 0; i < images.size(); ++i) extracted[i] = Extract(images[i], records[i], scratch);
    // Buckets of agreeing minutiae inside both crops.
    constexpr int kBuckets = 6;
    const int upper[kBuckets] = {2, 4, 6, 8, 11, 1000};
    int counts[kBuckets] = {}, unaligned = 0, pairs = 0;
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j) {
            if (images[i].finger != images[j].finger) continue;
            ++pairs;
            const int n = extracted[i] && extracted[j]
                              ? AgreeingInsideBothCrops(records[i], records[j], CropWindow(images[i]), CropWindow(images[j]))
                              : -1;
            if (n < 0) {
                ++unaligned;
                continue;
            }
            int b = 0;
            while (n > upper[b]) ++b;
            ++counts[b];
        }
    std::printf("%s: %d genuine pairs, %d without an alignment of the whole prints\n", sets.front().name.c_str(), pairs, unaligned);
    std::printf("minutiae agreeing inside both crops:");
    for (int b = 0, from = 0; b < kBuckets; from = upper[b++] + 1) {
        if (b + 1 < kBuckets) std::printf("  %d-%d: %d", from, upper[b], counts[b]);
        else std::printf("  %d+: %d", from, counts[b]);
    }
    std::printf("\n");
    return 0;
}

}  // namespace vz::fp::diagnosis
