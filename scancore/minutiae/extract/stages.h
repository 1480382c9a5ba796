// The stages of feature extraction, declared in the order they run, on planes that
// ExtractFeatures allocates for one call.
#pragma once
#include <cstdint>

#include "scancore/minutiae/feature_record.h"

namespace vz::fp {

using Pixels = std::uint8_t*;
using ConstPixels = const std::uint8_t*;

constexpr std::uint8_t kUnreliable = 0x80;  // bit 7 of an orientation byte
inline bool Reliable(std::uint8_t o) { return (o & kUnreliable) == 0 && (o & 127) < 120; }

constexpr int kMaxSingularList = 30;

struct SingularList {
    int count;
    std::int16_t x[kMaxSingularList], y[kMaxSingularList];
    std::int16_t direction[kMaxSingularList], type[kMaxSingularList];
    std::int16_t score[kMaxSingularList];
};

struct Size {
    int width, height;
    int cols() const { return width / 16; }
    int rows() const { return height / 16; }
};

// A stage that turns one plane into the next in place names the plane by what it takes
// and says what it leaves there. The planes of one extraction are listed in
// extract_features.cpp with what each holds from stage to stage.

// --- conditioning, orientation fields and reliability mask ---
void Box3Filter(Pixels img, Size s);
void BoxMean(Pixels img, Size s, int r);
// localMean: the box mean of grey, replaced by the contrast-stretched print.
void LocalContrastStretch(Pixels localMean, ConstPixels grey, Size s, int r);
void BlockOrientation(Pixels blockAnisotropy, Pixels blockOrientation, ConstPixels stretched, Size s, int t);
void BlockMask(Pixels blockAnisotropy, Pixels blockOrientation, Size s, int limit);
int PoincareIndex(const int* values, int n);
void BlockSingularCandidates(SingularList& candidates, ConstPixels blockOrientation, Size s);
// stretched: the contrast-stretched print, replaced by the anisotropy of each pixel's
// orientation estimate; the orientation and its consistency are written alongside.
void PixelOrientation(Pixels stretched, Pixels orientation, Size s, int r, int t, Pixels consistency);
int OrientationDisagreement(int x, int y, ConstPixels orientation, Size s);
void LocateSingularPoints(SingularList& points, const SingularList& candidates, ConstPixels orientation, Size s);
void MarkUnreliable(ConstPixels anisotropy, Pixels orientation, Size s, const SingularList& points, int r, int limit);

// --- ridge smoothing and binarisation ---
// ThresholdByMeans, RidgeEdgeDensity and AdaptiveBinarise write reliable pixels only:
// elsewhere a plane keeps what it held.
void OrientedSmooth(ConstPixels orientation, Pixels grey, Size s);
// dark: per pixel, which of its 7 x 7, 11 x 11 and 15 x 15 window means it lies under,
// as ThresholdByMeans (which takes those means anyway) or MarkDarkPixels leaves it for
// AdaptiveBinarise, which picks the window by the density.
// threshold: 255 where grey is at or above the midpoint of its 7 x 7 and 15 x 15 window
// means, else 0.
void ThresholdByMeans(ConstPixels orientation, Pixels threshold, Pixels dark, ConstPixels grey, Size s);
// threshold: the thresholded print, replaced by the share of its edge pixels (0..255).
void RidgeEdgeDensity(Pixels threshold, ConstPixels orientation, Size s, int r);
void MarkDarkPixels(Pixels dark, ConstPixels grey, Size s);
// grey: the smoothed print, replaced by the ridge image (0 ridge, 255 valley).
void AdaptiveBinarise(ConstPixels orientation, Pixels grey, ConstPixels density, ConstPixels dark, Size s);
void SmoothBinary(Pixels ridges, ConstPixels orientation, Size s, int r, int passes);
// Re-estimates the orientation from the ridge image, and gives the low three bits of
// each density byte over to the number of smoothing passes that pixel still gets.
void ReorientAndGrade(ConstPixels ridges, Pixels density, Pixels orientation, const SingularList& points, Size s);
// ridges: smoothed along the ridges again, pixel by pixel as often as the pass counts in
// the low bits of densityAndPasses say, which end at 0; it comes out grey.
void IterativeSmooth(Pixels densityAndPasses, ConstPixels orientation, Pixels ridges, Size s);
void MajorityFilter(Pixels ridges, Size s);
void FillSmallHoles(ConstPixels orientation, Pixels ridges, Size s);
void WhitenUnreliable(Pixels ridges, ConstPixels orientation, Size s);

// --- singular points, pattern class and ridge measures ---
void BuildOrientationGrid(FeatureRecord& record, ConstPixels orientation, Size s);
void DetectSingularPoints(SingularList& points, ConstPixels orientation, Size s);
int SingularDirection(int x, int y, ConstPixels orientation, Size s);
int ClassifyPattern(FeatureRecord& record, SingularList& points, ConstPixels orientation, Size s);
void CopySingularPoints(const SingularList& points, FeatureRecord& record);
int RidgeDensityAtCentre(const SingularList& points, ConstPixels orientation, int r, ConstPixels ridges, Size s);
int MeanRidgePeriod(ConstPixels ridges, ConstPixels orientation, const SingularList& points, Size s);

// --- thinning, minutiae detection and ranking ---
constexpr int kMaxCandidates = 300;

struct MinutiaCandidate {
    std::int16_t x, y;
    std::int16_t direction;  // negative: rejected
    std::uint8_t quality;
    std::uint8_t type;
};

struct CandidateList {
    int count;
    MinutiaCandidate items[kMaxCandidates];
};

// ridges: the ridge image, replaced by its skeleton (ridges one pixel wide).
void ThinRidges(Pixels ridges, Size s);
void CleanSkeleton(Pixels skeleton, Size s);
int CrossingNumber(int x, int y, ConstPixels skeleton, int width);
// The two follow the skeleton, marking it as they go, and restore it before returning.
int EndingDirection(int x, int y, Pixels skeleton, Size s);
int BifurcationDirection(int x, int y, Pixels skeleton, Size s);
void FindMinutiaCandidates(CandidateList& list, Pixels skeleton, ConstPixels orientation, Size s);
void FilterMinutiae(CandidateList& list, const SingularList& points, ConstPixels orientation, Size s);
void MinutiaQuality(CandidateList& list, ConstPixels consistency, Size s);
void RemoveOpposedEndings(CandidateList& list);
int OrientationSpreadAt(int x, int y, ConstPixels orientation, Size s);
void RankMinutiae(CandidateList& list, FeatureRecord& record, ConstPixels orientation, Size s);

}  // namespace vz::fp
