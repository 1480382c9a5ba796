#include "scancore/minutiae/extract/extract_features.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

// The planes of one extraction, in one allocation. Two of them carry one value after
// another, each made from the one before it in place:
//   print: the grey print -> the ridge image -> the skeleton
//   work:  the local mean -> the contrast-stretched print -> the orientation anisotropy
//          -> the thresholded print -> the ridge density, whose low three bits later
//          count the smoothing passes each pixel has left (0 once they are done)
// The views below name the value a plane holds; a stage that replaces one value by the
// next takes the view of what it reads. The orientation, re-estimated once from the ridge
// image, its consistency and the darkness bits keep their meaning throughout.
class Planes {
public:
    explicit Planes(Size s) : pixels_(Count(s)), blocks_(Blocks(s)), store_(new std::uint8_t[5 * pixels_ + 2 * blocks_]) {
        // The print, the work plane and the darkness bits are written whole before they are
        // read; the orientation and consistency start at zero and the block fields at 255.
        std::memset(orientation(), 0, 2 * pixels_);  // orientation and consistency
        std::memset(blockAnisotropy(), 255, 2 * blocks_);
    }
    static std::size_t Count(Size s) { return static_cast<std::size_t>(s.width) * s.height; }

    Pixels grey() { return print(); }
    Pixels ridges() { return print(); }
    Pixels skeleton() { return print(); }

    Pixels localMean() { return work(); }
    Pixels stretched() { return work(); }
    Pixels anisotropy() { return work(); }
    Pixels threshold() { return work(); }
    Pixels density() { return work(); }
    Pixels densityAndPasses() { return work(); }

    Pixels orientation() { return store_.get() + 2 * pixels_; }
    Pixels consistency() { return store_.get() + 3 * pixels_; }
    Pixels dark() { return store_.get() + 4 * pixels_; }
    Pixels blockAnisotropy() { return store_.get() + 5 * pixels_; }
    Pixels blockOrientation() { return store_.get() + 5 * pixels_ + blocks_; }

private:
    static std::size_t Blocks(Size s) { return static_cast<std::size_t>(std::max(s.cols() * s.rows(), 1)); }
    Pixels print() { return store_.get(); }
    Pixels work() { return store_.get() + pixels_; }

    std::size_t pixels_, blocks_;
    std::unique_ptr<std::uint8_t[]> store_;
};

// Window radii in pixels (a window is 2r + 1 wide) and the limits of the stages.
constexpr int kLocalMeanRadius = 4;  // about one ridge period: the mean falls between ridge and valley
constexpr int kStretchRadius = 64;   // many ridges wide, so that a pale patch is stretched as a whole
// A block whose strongest variation stays at or below this (times 512) holds no ridges.
constexpr int kBlockBackground = 17;
// Blocks below this anisotropy are directed; a block keeps its orientation when more than
// four blocks of its 3 x 3 neighbourhood are.
constexpr int kDirectedBlockAnisotropy = 207;
constexpr int kOrientationRadius = 12, kOrientationBackground = 19;
// A pixel is unreliable when at most half of its window lies below this anisotropy.
constexpr int kReliabilityRadius = 16, kDirectedAnisotropy = 196;
constexpr int kDensityRadius = 16;
constexpr int kBinarySmoothingRadius = 12, kBinarySmoothingPasses = 2;
constexpr int kCentreDensityRadius = 64;

// The singular points and minutiae found on the way.
struct Findings {
    SingularList candidates{};  // from the block orientations
    SingularList located{};     // placed on the pixel orientation
    SingularList points{};      // found again on the final orientation: the record's
    CandidateList minutiae{};
};

// The grey print evened out, and a contrast-stretched copy for the orientation estimates.
void Condition(const std::uint8_t* input, Size s, Planes& planes) {
    std::copy(input, input + Planes::Count(s), planes.grey());
    Box3Filter(planes.grey(), s);
    std::copy(planes.grey(), planes.grey() + Planes::Count(s), planes.localMean());
    BoxMean(planes.localMean(), s, kLocalMeanRadius);
    LocalContrastStretch(planes.localMean(), planes.grey(), s, kStretchRadius);
    Box3Filter(planes.stretched(), s);
    Box3Filter(planes.stretched(), s);
}

// Block and pixel orientations, the singular points they show, and the unreliable pixels
// marked in the orientation.
void EstimateOrientation(Size s, Planes& planes, Findings& found) {
    BlockOrientation(planes.blockAnisotropy(), planes.blockOrientation(), planes.stretched(), s, kBlockBackground);
    BlockMask(planes.blockAnisotropy(), planes.blockOrientation(), s, kDirectedBlockAnisotropy);
    BlockSingularCandidates(found.candidates, planes.blockOrientation(), s);
    PixelOrientation(planes.stretched(), planes.orientation(), s, kOrientationRadius, kOrientationBackground, planes.consistency());
    LocateSingularPoints(found.located, found.candidates, planes.orientation(), s);
    MarkUnreliable(planes.anisotropy(), planes.orientation(), s, found.located, kReliabilityRadius, kDirectedAnisotropy);
}

// The grey print smoothed along its ridges and made a ridge image twice: first with a
// threshold from its window means and the density of that threshold's edges, then, after
// the orientation has been estimated again from the ridges and the ridges smoothed once
// more, with that density kept.
void Binarise(Size s, Planes& planes, const Findings& found) {
    OrientedSmooth(planes.orientation(), planes.grey(), s);
    // The anisotropy is smoothed too, where it stays: on the unreliable pixels, which the
    // threshold and density leave as they are but the density's box mean takes in.
    Box3Filter(planes.anisotropy(), s);
    ThresholdByMeans(planes.orientation(), planes.threshold(), planes.dark(), planes.grey(), s);
    RidgeEdgeDensity(planes.threshold(), planes.orientation(), s, kDensityRadius);
    BoxMean(planes.density(), s, kDensityRadius);
    AdaptiveBinarise(planes.orientation(), planes.grey(), planes.density(), planes.dark(), s);
    SmoothBinary(planes.ridges(), planes.orientation(), s, kBinarySmoothingRadius, kBinarySmoothingPasses);
    ReorientAndGrade(planes.ridges(), planes.density(), planes.orientation(), found.located, s);
    IterativeSmooth(planes.densityAndPasses(), planes.orientation(), planes.ridges(), s);
    // The smoothing leaves the ridges grey again; the passes have all run, so the density
    // comes back with its low three bits cleared.
    MarkDarkPixels(planes.dark(), planes.grey(), s);
    AdaptiveBinarise(planes.orientation(), planes.grey(), planes.densityAndPasses(), planes.dark(), s);
}

// Singular points, pattern class and ridge measures into the record, and the ridge image
// cleaned for thinning.
void MeasureRidges(Size s, Planes& planes, Findings& found, FeatureRecord& record) {
    BuildOrientationGrid(record, planes.orientation(), s);
    DetectSingularPoints(found.points, planes.orientation(), s);
    record.patternClass = static_cast<std::uint8_t>(ClassifyPattern(record, found.points, planes.orientation(), s));
    CopySingularPoints(found.points, record);
    MajorityFilter(planes.ridges(), s);
    FillSmallHoles(planes.orientation(), planes.ridges(), s);
    record.ridgeDensity = static_cast<std::uint8_t>(RidgeDensityAtCentre(found.points, planes.orientation(), kCentreDensityRadius, planes.ridges(), s));
    record.ridgePeriod = static_cast<std::uint8_t>(MeanRidgePeriod(planes.ridges(), planes.orientation(), found.points, s));
    WhitenUnreliable(planes.ridges(), planes.orientation(), s);
}

// The skeleton and its minutiae, filtered, graded and ranked into the record.
void FindMinutiae(Size s, Planes& planes, Findings& found, FeatureRecord& record) {
    ThinRidges(planes.ridges(), s);
    FindMinutiaCandidates(found.minutiae, planes.skeleton(), planes.orientation(), s);
    FilterMinutiae(found.minutiae, found.points, planes.orientation(), s);
    MinutiaQuality(found.minutiae, planes.consistency(), s);
    RemoveOpposedEndings(found.minutiae);
    RankMinutiae(found.minutiae, record, planes.orientation(), s);
}

// The planes and findings of one call, allocated together.
struct Extraction {
    explicit Extraction(Size s) : planes(s) {}
    Planes planes;
    Findings found;
};

}  // namespace

int ExtractFeatures(const std::uint8_t* input, int width, int height, FeatureRecord& record, ExtractionPlanes* planes) {
    std::memset(&record, 0, sizeof record);
    if (!input || width < 3 || height < 3 || width > 400 || height > 400) return kExtractTooFewFeatures;
    const Size s{width, height};
    std::unique_ptr<Extraction> e;
    try {
        e = std::make_unique<Extraction>(s);
    } catch (const std::bad_alloc&) {
        return kExtractNoMemory;
    }
    Condition(input, s, e->planes);
    EstimateOrientation(s, e->planes, e->found);
    Binarise(s, e->planes, e->found);
    MeasureRidges(s, e->planes, e->found, record);
    if (planes) {
        const std::size_t n = Planes::Count(s);
        planes->ridges.assign(e->planes.ridges(), e->planes.ridges() + n);
        planes->orientation.assign(e->planes.orientation(), e->planes.orientation() + n);
    }
    FindMinutiae(s, e->planes, e->found, record);

    if (record.minutiaCount < 3 && record.singularCount == 0) return kExtractTooFewFeatures;
    record.format = kFormatTag;
    record.headerLength = 8;
    record.width = static_cast<std::int16_t>(width);
    record.height = static_cast<std::int16_t>(height);
    return kExtractOk;
}

}  // namespace vz::fp
