// The roll-quality rating of a finished mosaic: a score 0..100, or the fault code
// that names what the operator did wrong. The rating marks the core it found
// with a white square and whitens everything outside the finger area, on the
// image it is given: a host that wants an unmarked print rates a copy.
#pragma once

#include "mosaic/common/locked_buffer.h"

namespace vz::rollcam {

using mosaic::LockedBuffer;

struct QualityFlags {
    bool areaTooSmall = false;
    int pressX = 0;   // 1 left, 2 right
    int pressY = 0;   // 1 up, 2 down
    int moisture = 0; // 1 dry, 2 wet
    bool ridgesUnclear = false;
    int coreX = 0;    // 1 left, 2 right, 3 none
    int coreY = 0;    // 1 up, 2 down, 3 none
};

struct CorePosition {
    bool found = false;
    int x = 0, y = 0;
};

class QualityRater {
public:
    bool resize(int width, int height);
    void release();

    // `mask` holds 1 inside the finger area of the roll, 0 outside; both planes
    // are width x height, the size given to resize().
    int rate(unsigned char* image, const unsigned char* mask);

    const QualityFlags& flags() const { return flags_; }
    int lastResult() const { return lastResult_; }
    int lastScore() const { return lastScore_; }
    double ridgeWeight() const { return ridgeWeight_; }
    double coreWeight() const { return coreWeight_; }
    double areaWeight() const { return areaWeight_; }

    // The stages, in the order rate() runs them.
    double rateFingerArea(const unsigned char* mask);
    double rateMoisture(const unsigned char* image, const unsigned char* mask);
    void sobelGradients(const unsigned char* image);
    double rateRidgeClarity(const unsigned char* mask);
    double rateCorePosition(unsigned char* image, const unsigned char* mask);

private:
    int width_ = 0, height_ = 0;
    int paddedWidth_ = 0;
    LockedBuffer gx_, gy_;

    double accumulator_ = 0;
    double ridgeWeight_ = 0.3, coreWeight_ = 0.3, dryWeight_ = 0.1, areaWeight_ = 0.3;
    double centroidX_ = 0, centroidY_ = 0;
    QualityFlags flags_;
    int lastResult_ = 0, lastScore_ = 0;
};

// The core block of a print: the centre pixel of the 8-pixel block around which
// the ridge orientations turn through every direction.
CorePosition findCoreBlock(const unsigned char* image, const unsigned char* mask, int width,
                           int height);

} // namespace vz::rollcam
