// Frame post-processing helpers that other parts of scancore call.
#pragma once
#include <cstddef>

// Copies rows in reverse order: row 0 of destination is the last row of source.
void FlipRowsVertical(int rows, unsigned char* destination, int rowBytes, const unsigned char* source);

void* ScanMemAlloc(std::size_t bytes);
void ScanMemFree(void* block);

#include "scancore/driver/finger_filter.h"
#include "scancore/driver/shading.h"

#include <cstdint>

namespace scancore {

// The eight characters whose bits mark every delivered frame.
inline constexpr char kFrameMark[9] = "VZscan10";

// Writes the mark into the least significant bits of the first 64 pixels.
void writeFrameMark(std::uint8_t* pixels);

// The per-frame pipeline of a 640 x 640 frame: shading learned and removed, the finger
// area kept and the rest faded to the background, the mark written.
class PostProcessor {
public:
    void run(std::uint8_t* image, int width, int height, bool algorithmOn, const CaptureWindow& window);
    void reset();  // learned shading and finger history; a stored table stays
    Shading& shading() { return shading_; }
    FingerFilter& filter() { return filter_; }

private:
    Shading shading_;
    FingerFilter filter_;
    BlockMap blocks_;  // the current frame's block analysis
};

} // namespace scancore
