// rollmix's own stitching engine: the finger's block rectangle is tracked over
// the roll and only the blocks a frame adds (or sees better) are copied into the
// host's output, after a contrast stretch. Frames wider than 800 pixels are not
// stitched: the frame with the most finger blocks stays in the output.
#pragma once

#include "mosaic/common/locked_buffer.h"
#include "mosaic/rollmix/block_analysis.h"

namespace vz::rollmix {

enum class UpdateMode { None = 0, Unchanged = 1, Grown = 2, Replaced = 3 };

class BlockEngine {
public:
    // The block maps; false when memory cannot be had.
    bool allocateMaps();
    void release();
    bool hasMaps() const { return !current_.empty(); }

    // A new roll into `output`; false when the frame copy cannot be had.
    bool begin(unsigned char* output, int width, int height);
    void end();
    bool started() const { return output_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // One frame of the roll: 1 taken, 0 not taken. The host's frame is only read.
    int stitch(const unsigned char* frame, const StitchRoutines& routines);

    UpdateMode lastMode() const { return mode_; }
    int frames() const { return frames_; }
    int bestScore() const { return bestScore_; }
    void clearBestScore() { bestScore_ = 0; }
    const vz::Rect& unionRect() const { return union_; }

    // Frames wider than this are kept whole, the best one winning.
    static constexpr int kWidestStitched = 800;
    static constexpr int kDropBelowBest = 30;

    // Region update of a frame's map against the roll so far (the map is the
    // current map already filled): the change map marks the blocks to take.
    int updateRollRegion(const vz::Rect& rect);
    unsigned char* currentMap() { return current_.bytes(); }
    unsigned char* accumulatedMap() { return accumulated_.bytes(); }
    unsigned char* changeMap() { return change_.bytes(); }
    unsigned char* workMap() { return work_.bytes(); }

private:
    void mergeNewBlocks(const unsigned char* stretched);
    unsigned char grade(int bx, const vz::Rect& rect) const;

    mosaic::LockedBuffer current_, accumulated_, change_, work_, halfMap_;
    mosaic::LockedBuffer frameCopy_;
    unsigned char* output_ = nullptr;
    int width_ = 0, height_ = 0, blocksWide_ = 0, blocksHigh_ = 0;
    vz::Rect previous_ = kNoFingerRect, union_ = kNoFingerRect;
    UpdateMode mode_ = UpdateMode::None;
    int frames_ = 0, bestScore_ = 0;
};

// The finished image's quality 0..100: grey spread, light mean, darkness and
// amount of the print.
int imageQuality(const unsigned char* image, int width, int height, const StitchRoutines& routines);

// Share of ridge blocks inside the finger's rectangle, 0..100.
int fingerQuality(const unsigned char* image, int width, int height, const StitchRoutines& routines,
                  unsigned char* map, unsigned char* work);

// `out` = `in` with its contrast stretched over the whole image.
void enhanceImage(const unsigned char* in, int width, int height, unsigned char* out);

} // namespace vz::rollmix
