// Fades everything outside the finger to the background grey, so that a frame shows the
// finger on an even background.
#pragma once

#include "scancore/imaging/block_map.h"

#include <cstdint>
#include <vector>

namespace scancore {

class FingerFilter {
public:
    // Filters a 640 x 640 frame in place with its background level.
    void run(std::uint8_t* image, int width, int height, int level);
    // The same with the block analysis of `image` at `level` already made; `map` is used up.
    void run(std::uint8_t* image, int width, int height, int level, BlockMap& map, BlockAnalysis analysis);
    void reset() { previous_ = BlockMap{}; }
    const BlockMap& previousMap() const { return previous_; }

private:
    // Finger pixels (1) of the finger box, with a border of background (0) around it.
    struct FingerMask {
        int width, height, stride;
        const std::uint8_t* finger;  // the box's top-left pixel
    };
    // The box's finger blocks, and the corners of background blocks that finger
    // neighbours cut off so that the outline follows the block diagonals.
    FingerMask buildMask(const BlockMap& map, const vz::Rect& box, int px0, int py0, int px1, int py1);
    static int applyMask(const FingerMask& mask, std::uint8_t* image, int stride, int level);
    static void raiseFinger(const FingerMask& mask, std::uint8_t* image, int stride, int raise, int level);

    BlockMap previous_;
    std::vector<std::uint8_t> mask_;
};

// pixel / 2^s + level - level / 2^s over a rectangle of pixels.
void fadeToBackground(std::uint8_t* image, int stride, int x0, int y0, int x1, int y1, int level, int shift);

} // namespace scancore
