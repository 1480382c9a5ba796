// The stages of feature extraction, declared in the order they run. Every stage works in
// place on buffers that ExtractFeatures allocates for one call.
#pragma once
#include <cstdint>

#include "scancore/minutiae/feature_record.h"

namespace vz::fp {

using Pixels = std::uint8_t*;
using ConstPixels = const std::uint8_t*;

constexpr std::uint8_t kUnreliable = 0x80;  // bit 7 of an orientation byte
inline bool Reliable(std::uint8_t o) { return (o & kUnreliable) == 0 && (o & 127) < 120; }
inline bool HasOrientation(std::uint8_t o) { return (o & 127) < 120; }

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

// --- conditioning, orientation fields and reliability mask ---
void Box3Filter(Pixels img, Size s);
void BoxMean(Pixels img, Size s, int r);
void LocalContrastStretch(Pixels work, ConstPixels image, Size s, int r);
void BlockOrientation(Pixels blockAnisotropy, Pixels blockOrientation, ConstPixels work, Size s, int t);
void BlockMask(Pixels blockAnisotropy, Pixels blockOrientation, Size s, int limit);
int PoincareIndex(const int* values, int n);
void BlockSingularCandidates(SingularList& candidates, ConstPixels blockOrientation, Size s);
void PixelOrientation(Pixels work, Pixels orientation, Size s, int r, int t, Pixels consistency);
int OrientationDisagreement(int x, int y, ConstPixels orientation, Size s);
void LocateSingularPoints(SingularList& points, const SingularList& candidates, ConstPixels orientation, Size s);
void MarkUnreliable(ConstPixels work, Pixels orientation, Size s, const SingularList& points, int r, int limit);

// --- ridge smoothing and binarisation ---
void OrientedSmooth(ConstPixels orientation, Pixels image, Size s);
// dark: per pixel, which of its 7 x 7, 11 x 11 and 15 x 15 window means it lies under,
// as ThresholdByMeans (which takes those means anyway) or MarkDarkPixels leaves it for
// AdaptiveBinarise, which picks the window by the density.
void ThresholdByMeans(ConstPixels orientation, Pixels work, Pixels dark, ConstPixels image, Size s);
void RidgeEdgeDensity(Pixels work, ConstPixels orientation, Size s, int r);
void MarkDarkPixels(Pixels dark, ConstPixels image, Size s);
void AdaptiveBinarise(ConstPixels orientation, Pixels image, ConstPixels density, ConstPixels dark, Size s);
void SmoothBinary(Pixels image, ConstPixels orientation, Size s, int r, int passes);
void ReorientAndGrade(ConstPixels image, Pixels work, Pixels orientation, const SingularList& points, Size s);
void IterativeSmooth(Pixels work, ConstPixels orientation, Pixels image, Size s);
void MajorityFilter(Pixels image, Size s);
void FillSmallHoles(ConstPixels orientation, Pixels image, Size s);
void WhitenUnreliable(Pixels image, ConstPixels orientation, Size s);

// --- singular points, pattern class and ridge measures ---
void BuildOrientationGrid(FeatureRecord& record, ConstPixels orientation, Size s);
void DetectSingularPoints(SingularList& points, ConstPixels orientation, Size s);
int SingularDirection(int x, int y, ConstPixels orientation, Size s);
int ClassifyPattern(FeatureRecord& record, SingularList& points, ConstPixels orientation, Size s);
void CopySingularPoints(const SingularList& points, FeatureRecord& record);
int RidgeDensityAtCentre(const SingularList& points, ConstPixels orientation, int r, ConstPixels image, Size s);
int MeanRidgePeriod(ConstPixels image, ConstPixels orientation, const SingularList& points, Size s);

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

void ThinRidges(Pixels image, Size s);
void CleanSkeleton(Pixels image, Size s);
int CrossingNumber(int x, int y, ConstPixels image, int width);
int EndingDirection(int x, int y, Pixels image, Size s);
int BifurcationDirection(int x, int y, Pixels image, Size s);
void FindMinutiaCandidates(CandidateList& list, Pixels image, ConstPixels orientation, Size s);
void FilterMinutiae(CandidateList& list, const SingularList& points, ConstPixels orientation, Size s);
void MinutiaQuality(CandidateList& list, ConstPixels consistency, Size s);
void RemoveOpposedEndings(CandidateList& list);
int OrientationSpreadAt(int x, int y, ConstPixels orientation, Size s);
void RankMinutiae(CandidateList& list, FeatureRecord& record, ConstPixels orientation, Size s);

}  // namespace vz::fp
