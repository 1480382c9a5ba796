// The block analysis of rollmix's engine: each frame reduced to one byte per
// 8 x 8 block, 0 where no ridge shows, else the ridge direction class 1..8.
#pragma once

#include "platform/rect.h"

#include <cstdint>

namespace vz::rollmix {

inline constexpr int kBlock = 8;
inline constexpr int kMaxBlocks = 20480; // 1280 x 1024 frames

// The three stitching routines, bound at Init; another module of the process
// could install its own set.
struct StitchRoutines {
    int (*blockMean)(const unsigned char* image, int width, int x, int y) = nullptr;
    int (*backgroundLevel)(const unsigned char* image, int width, int height, const vz::Rect* rect) = nullptr;
    int (*blockDirection)(const unsigned char* image, int width, int height, int x, int y) = nullptr;
    bool complete() const { return blockMean && backgroundLevel && blockDirection; }
};

// Finger rectangles are in blocks, right and bottom inside.
inline constexpr vz::Rect kNoFingerRect{0, 0, -1, -1};
// A finger rectangle counts only when it spans at least two blocks each way.
inline bool spansTwoBlocks(const vz::Rect& r) { return r.left < r.right && r.top < r.bottom; }

// Mean of 32 samples of the 8 x 8 block at (x, y): 8 rows, every second column.
int blockMeanGrey(const unsigned char* image, int width, int x, int y);

// Ridge direction class 1..8 of the block at (x, y) (eight classes of 22.5
// degrees), or 0 when it shows no ridge;
// the position is clamped to 6 .. size - 15 in each axis.
int blockDirection(const unsigned char* image, int width, int height, int x, int y);

// Grey level of the background around the finger rectangle (or, without one,
// from seven fixed points of the frame).
int backgroundLevel(const unsigned char* image, int width, int height, const vz::Rect* rect);

StitchRoutines ownStitchRoutines();

// Fills `map` ((width/8) x (height/8) bytes) and returns the number of finger
// blocks. `work` is a scratch map of the same size.
int analyseFrameBlocks(const unsigned char* image, int width, int height,
                       const StitchRoutines& routines, unsigned char* map, unsigned char* work);

// Bounding rectangle of the non-zero blocks (kNoFingerRect when there are none).
vz::Rect fingerRectangle(const unsigned char* map, int blocksWide, int blocksHigh);

// Contrast stretch in place over the pixels of `rect`, with `level` as the limit
// of the white point.
void stretchContrast(unsigned char* image, int width, const vz::Rect& rect, int level);

} // namespace vz::rollmix
