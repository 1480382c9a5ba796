// Fades everything outside the finger to the background grey, so that a frame shows the
// finger on an even background.
#pragma once

#include "scancore/driver/block_map.h"

#include <cstdint>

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
    BlockMap previous_;
};

// pixel / 2^s + level - level / 2^s over a rectangle of pixels.
void fadeToBackground(std::uint8_t* image, int stride, int x0, int y0, int x1, int y1, int level, int shift);

} // namespace scancore
