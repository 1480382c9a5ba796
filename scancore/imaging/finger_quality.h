// Finger scores on the block map: the image quality used by template extraction and the
// quality with finger box used by the driver's automatic capture and window placement.
#pragma once

#include "scancore/imaging/block_map.h"

#include <cstdint>

namespace scancore {

// Score 0..100, the finger box in blocks (as fingerBox) and the mean grey of the finger blocks
// (255 when none); -1 for an unreadable image, -2 without memory.
int fingerQualityWithBox(int height, int width, const std::uint8_t* image, vz::Rect* box, int* darkest);

// The finger area's bounding box in pixels, right and bottom outside; returns the packed block
// analysis (-1 unreadable).
int fingerBoxPixels(int width, const std::uint8_t* image, int height, vz::Rect* box);

} // namespace scancore

// Finger quality score of an 8-bit top-down image; -1 when the image is not readable,
// 0 when no finger area of more than 11 x 11 blocks is found.
int GetFingerImageQuality(int height, const unsigned char* image, int width);
