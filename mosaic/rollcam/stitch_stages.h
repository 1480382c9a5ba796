// The stages of one stitching step, in the order they run, over the planes of
// the current roll. Each comes in its plain form over whole planes, and where
// the engine needs less work, in the form it runs (rows, boxes, fused passes);
// the tests hold the second to the first.
#pragma once

#include "platform/rect.h"

#include <cstdint>
#include <functional>

namespace vz::rollcam {

// Label values: which of the roll's areas a pixel belongs to.
enum : unsigned char {
    kBackground = 0,   // neither in this frame nor rolled before
    kRolledBefore = 1, // rolled before, not in this frame
    kNewInFrame = 2,   // in this frame, not rolled before
    kInBoth = 3,       // in this frame and rolled before
};

inline constexpr unsigned char kFrameMaskOn = 2;
inline constexpr int kDarkBelow = 180;
inline constexpr int kBoxRadius = 8;  // 17 x 17 window
inline constexpr int kMaskMinCount = 20;

// Pixel rectangles, right and bottom inside.
using Box = vz::Rect;
using vz::inclusive::isEmpty;
using vz::inclusive::unite;

// Dark pixels (grey < 180) counted in the 17 x 17 window around each pixel,
// clipped at the border and saturated at 255, into `count`; `mask` is 2 where the
// count is at least 20, else 0. `columnSums` holds `width` entries. `maskBox`,
// when given, gets the bounding box of the mask.
void buildFrameMask(const unsigned char* frame, int width, int height, std::uint16_t* columnSums,
                    unsigned char* count, unsigned char* mask, Box* maskBox = nullptr);

inline constexpr Box kNoBox{1, 1, 0, 0};
Box intersect(const Box& a, const Box& b);
Box grow(const Box& b, int by, int width, int height);

// label = mask + accumulated; the accumulated mask grows by the new area.
// Returns the number of overlap pixels.
long classifyPixels(const unsigned char* mask, unsigned char* accumulated, unsigned char* label,
                    long pixels);

// classifyPixels and blendOutside in one pass, which also copies the working
// image to `output` (when given): the overlap pixels there still await
// blendOverlap. Returns the number of overlap pixels.
long classifyAndBlendOutside(const unsigned char* frame, const unsigned char* mask,
                             unsigned char* accumulated, unsigned char* label, long pixels,
                             unsigned char* working, unsigned char* output);

// The merge where a pixel is neither in the frame nor rolled before (label 0):
// the darker of mosaic and frame, copied to `output` too.
void blendDarker(const unsigned char* frame, long pixels, unsigned char* working,
                 unsigned char* output);

// Two-pass chamfer distance (1 and sqrt 2) to the pixels labelled `value`, over the
// interior of the image; the outermost rows and columns keep their start value
// (0 on the label, width + height elsewhere).
void chamferDistance(const unsigned char* label, int width, int height, unsigned char value,
                     double* distance);

// The same distances, computed only where they can reach an overlap pixel: inside
// `box` (every pixel labelled `value` or overlap) and a one-pixel ring around it.
// Overlap pixels get the values chamferDistance gives them.
void chamferDistanceIn(const unsigned char* label, int width, int height, unsigned char value,
                       Box box, double* distance);

// Both maps in one run over `box` and its ring: per pixel two doubles, the
// distance to the pixels rolled before, then to the new ones, each equal to what
// chamferDistanceIn gives over the same box. The two maps share every step, so
// they run side by side in the lanes of one vector. `pairs` holds just the
// returned box (the ring included), row after row, so the passes stream through
// memory; it needs room for 2 x width x height doubles at most. Each row of the
// returned box goes to `finishRow` (when given) as soon as its values are final,
// with a pointer to the pair of the box's first column.
using PairRowSink = std::function<void(int y, const double* pairs)>;
Box chamferDistancePairIn(const unsigned char* label, int width, int height, Box box,
                          double* pairs, const PairRowSink& finishRow = {});

// Bounding box of the pixels labelled `value` or overlap.
Box labelBox(const unsigned char* label, int width, int height, unsigned char value);

// Share of the old mosaic kept at blend weight t (128 on the seam).
double blendAlpha(int weight);

// Weight t = clamp(d1 - d2 + 128, 0, 255) truncated.
inline unsigned char seamWeight(double d1, double d2)
{
    const double t = d1 - d2 + 128.0;
    return static_cast<unsigned char>(t < 0.0 ? 0.0 : (t > 255.0 ? 255.0 : t));
}

// seamWeight for overlap pixels only.
void blendWeights(const unsigned char* label, const double* d1, const double* d2, long pixels,
                  unsigned char* weight);

// Where the distances of one map are sure, its sure box: a value v at a pixel
// is the full one when v is at most the pixel's distance (in steps) to the
// nearest side of the box; a larger value means the full one is larger than
// that distance too. A side at kOpen or beyond never limits.
inline constexpr int kOpen = 1 << 29;

// blendWeights and blendOverlap in one step over the overlap pixels of row y,
// columns x0 on, from their distance pairs (d1, d2): each blended pixel goes to
// `out`, the others are left alone. False as soon as a pair is not known to give
// the blend the full distances give: both sure, or one sure and at least 20
// shorter than the other map's margin (the row is then unfinished).
bool blendByDistances(const unsigned char* frame, const unsigned char* label, const double* pairs,
                      long pixels, int x0, int y, const Box& sure1, const Box& sure2,
                      const unsigned char* working, unsigned char* out);

// Merges the frame into the working image by label: blendOutside for every
// label but the overlap, blendOverlap for the overlap; blendFrame does both.
void blendOutside(const unsigned char* frame, const unsigned char* label, long pixels,
                  unsigned char* working);
void blendOverlap(const unsigned char* frame, const unsigned char* label,
                  const unsigned char* weight, long pixels, unsigned char* working);
void blendFrame(const unsigned char* frame, const unsigned char* label,
                const unsigned char* weight, long pixels, unsigned char* working);

} // namespace vz::rollcam
