#include "scancore/minutiae/extract/extract_features.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

// The per-call images in one allocation. The image, the work buffer and the darkness
// bits are written whole before they are read; the orientation and consistency bytes start at zero and
// the block fields at 255.
struct Buffers {
    explicit Buffers(Size s)
        : pixels(Count(s)), blocks(Blocks(s)), store(new std::uint8_t[5 * pixels + 2 * blocks]) {
        std::memset(orientation(), 0, 2 * pixels);  // orientation and consistency
        std::memset(blockAnisotropy(), 255, 2 * blocks);
    }
    static std::size_t Count(Size s) { return static_cast<std::size_t>(s.width) * s.height; }
    static std::size_t Blocks(Size s) { return static_cast<std::size_t>(std::max(s.cols() * s.rows(), 1)); }
    Pixels image() { return store.get(); }
    Pixels work() { return store.get() + pixels; }
    Pixels orientation() { return store.get() + 2 * pixels; }
    Pixels consistency() { return store.get() + 3 * pixels; }
    Pixels dark() { return store.get() + 4 * pixels; }
    Pixels blockAnisotropy() { return store.get() + 5 * pixels; }
    Pixels blockOrientation() { return store.get() + 5 * pixels + blocks; }

    std::size_t pixels, blocks;
    std::unique_ptr<std::uint8_t[]> store;
    SingularList candidates{}, located{}, points{};
    CandidateList minutiae{};
};

}  // namespace

int ExtractFeatures(const std::uint8_t* input, int width, int height, FeatureRecord& record) {
    std::memset(&record, 0, sizeof record);
    if (!input || width < 3 || height < 3 || width > 400 || height > 400) return kExtractTooFewFeatures;
    const Size s{width, height};
    std::unique_ptr<Buffers> b;
    try {
        b = std::make_unique<Buffers>(s);
    } catch (const std::bad_alloc&) {
        return kExtractNoMemory;
    }
    Pixels image = b->image(), work = b->work(), orientation = b->orientation(), dark = b->dark();
    std::copy(input, input + Buffers::Count(s), image);

    // Conditioning and orientation fields.
    Box3Filter(image, s);
    std::copy(image, image + Buffers::Count(s), work);
    BoxMean(work, s, 4);
    LocalContrastStretch(work, image, s, 64);
    Box3Filter(work, s);
    Box3Filter(work, s);
    BlockOrientation(b->blockAnisotropy(), b->blockOrientation(), work, s, 17);
    BlockMask(b->blockAnisotropy(), b->blockOrientation(), s, 207);
    BlockSingularCandidates(b->candidates, b->blockOrientation(), s);
    PixelOrientation(work, orientation, s, 12, 19, b->consistency());
    LocateSingularPoints(b->located, b->candidates, orientation, s);
    MarkUnreliable(work, orientation, s, b->located, 16, 196);

    // Ridge smoothing and binarisation.
    OrientedSmooth(orientation, image, s);
    Box3Filter(work, s);
    ThresholdByMeans(orientation, work, dark, image, s);
    RidgeEdgeDensity(work, orientation, s, 16);
    BoxMean(work, s, 16);
    AdaptiveBinarise(orientation, image, work, dark, s);
    SmoothBinary(image, orientation, s, 12, 2);
    ReorientAndGrade(image, work, orientation, b->located, s);
    IterativeSmooth(work, orientation, image, s);
    MarkDarkPixels(dark, image, s);
    AdaptiveBinarise(orientation, image, work, dark, s);

    // Singular points, pattern class and ridge measures.
    BuildOrientationGrid(record, orientation, s);
    DetectSingularPoints(b->points, orientation, s);
    record.patternClass = static_cast<std::uint8_t>(ClassifyPattern(record, b->points, orientation, s));
    CopySingularPoints(b->points, record);
    MajorityFilter(image, s);
    FillSmallHoles(orientation, image, s);
    record.ridgeDensity = static_cast<std::uint8_t>(RidgeDensityAtCentre(b->points, orientation, 64, image, s));
    record.ridgePeriod = static_cast<std::uint8_t>(MeanRidgePeriod(image, orientation, b->points, s));
    WhitenUnreliable(image, orientation, s);

    // Thinning and minutiae.
    ThinRidges(image, s);
    FindMinutiaCandidates(b->minutiae, image, orientation, s);
    FilterMinutiae(b->minutiae, b->points, orientation, s);
    MinutiaQuality(b->minutiae, b->consistency(), s);
    RemoveOpposedEndings(b->minutiae);
    RankMinutiae(b->minutiae, record, orientation, s);

    if (record.minutiaCount < 3 && record.singularCount == 0) return kExtractTooFewFeatures;
    record.format = kFormatTag;
    record.headerLength = 8;
    record.width = static_cast<std::int16_t>(width);
    record.height = static_cast<std::int16_t>(height);
    return kExtractOk;
}

}  // namespace vz::fp
