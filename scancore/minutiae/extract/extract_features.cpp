#include "scancore/minutiae/extract/extract_features.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

struct Buffers {
    explicit Buffers(Size s)
        : image(Count(s)), work(Count(s)), orientation(Count(s), 0), consistency(Count(s), 0),
          blockAnisotropy(Blocks(s), 255), blockOrientation(Blocks(s), 255) {}
    static std::size_t Count(Size s) { return static_cast<std::size_t>(s.width) * s.height; }
    static std::size_t Blocks(Size s) { return static_cast<std::size_t>(std::max(s.cols() * s.rows(), 1)); }
    std::vector<std::uint8_t> image, work, orientation, consistency, blockAnisotropy, blockOrientation;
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
    Pixels image = b->image.data(), work = b->work.data(), orientation = b->orientation.data();
    std::copy(input, input + Buffers::Count(s), image);

    // Conditioning and orientation fields.
    Box3Filter(image, s);
    std::copy(image, image + Buffers::Count(s), work);
    BoxMean(work, s, 4);
    LocalContrastStretch(work, image, s, 64);
    Box3Filter(work, s);
    Box3Filter(work, s);
    BlockOrientation(b->blockAnisotropy.data(), b->blockOrientation.data(), work, s, 17);
    BlockMask(b->blockAnisotropy.data(), b->blockOrientation.data(), s, 207);
    BlockSingularCandidates(b->candidates, b->blockOrientation.data(), s);
    PixelOrientation(work, orientation, s, 12, 19, b->consistency.data());
    LocateSingularPoints(b->located, b->candidates, orientation, s);
    MarkUnreliable(work, orientation, s, b->located, 16, 196);

    // Ridge smoothing and binarisation.
    OrientedSmooth(orientation, image, s);
    Box3Filter(work, s);
    ThresholdByMeans(orientation, work, image, s);
    RidgeEdgeDensity(work, orientation, s, 16);
    BoxMean(work, s, 16);
    AdaptiveBinarise(orientation, image, work, s);
    SmoothBinary(image, orientation, s, 12, 2);
    ReorientAndGrade(image, work, orientation, b->located, s);
    IterativeSmooth(work, orientation, image, s);
    AdaptiveBinarise(orientation, image, work, s);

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
    MinutiaQuality(b->minutiae, b->consistency.data(), s);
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
