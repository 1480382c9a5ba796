// The state of one roll in rollcam: the planes sized for the roll's geometry,
// the working image, the host's output image and what the roll has seen so far.
#pragma once

#include "mosaic/common/locked_buffer.h"
#include "mosaic/rollcam/quality_rater.h"
#include "mosaic/rollcam/stitch_stages.h"

#include <cstdint>

namespace vz::rollcam {

// What the step learns about a frame before merging it; kept per roll.
struct FrameStatistics {
    long overlapPixels = 0;
    long newPixels = 0;
    double overlapColumn = 0;   // mean column of the overlap
    double newColumn = 0;       // mean column of the new area
    double frameColumn = 0;     // mean column of the whole frame area
    double overlapDifference = 0; // mean |frame - mosaic| where both show the finger
};

class RollEngine {
public:
    RollEngine() = default;

    // Planes for width x height; kept when the geometry is unchanged. False when
    // memory cannot be had (everything is released then).
    bool prepare(int width, int height);
    // A new roll into `output` (width x height bytes, owned by the host).
    void begin(unsigned char* output);
    // One live frame: 1 stitched, 0 no finger, or a roll fault (-101 roll back,
    // -102 dragged) for a frame that is left out.
    int stitch(const unsigned char* frame);
    // Releases every plane and forgets the output.
    void reset();

    int width() const { return width_; }
    int height() const { return height_; }
    int frames() const { return frames_; }
    const unsigned char* accumulatedMask() const { return accumulated_.bytes(); }
    const unsigned char* workingImage() const { return working_.bytes(); }
    const FrameStatistics& lastFrame() const { return last_; }
    QualityRater& rater() { return rater_; }

    // A roll back is a move of the finger against the roll's direction by more
    // than this many pixels; a drag shows as a mean grey difference above this
    // between the frame and the mosaic where both see the finger.
    static constexpr int kRollBackPixels = 6;
    static constexpr double kDragDifference = 30.0;

private:
    int checkFaults(const unsigned char* frame);
    void mergeFrame(const unsigned char* frame);
    void blendOverlapByDistance(const unsigned char* frame, const Box& rolledBox,
                                const Box& newBox, const Box& both);

    int width_ = 0, height_ = 0;
    unsigned char* output_ = nullptr;
    int frames_ = 0;

    LockedBuffer working_, accumulated_, frameMask_, label_, count_;
    // Where an earlier frame of the roll showed the finger solidly (not its rim).
    LockedBuffer solid_;
    LockedBuffer columnSums_;
    // Per pixel the distance to the area rolled before and to the new one.
    LockedBuffer distances_;
    QualityRater rater_;

    // Roll direction: +1 to the right, -1 to the left, 0 not yet known.
    double firstColumn_ = 0, furthestColumn_ = 0;
    int direction_ = 0;
    FrameStatistics last_;
    // Bounding boxes of the area rolled so far and of this frame's mask.
    Box rolledBox_ = kNoBox, frameBox_ = kNoBox;
};

} // namespace vz::rollcam
