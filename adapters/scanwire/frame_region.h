// The part of a frame that Fp_GetImage hands out for a rectangle.
#pragma once

#include "scanwire.h"

#include <cstddef>
#include <cstdint>

namespace scanwire {

// True for a rectangle Fp_GetImage accepts.
bool validRegion(const ScanwireRect& rect);

// Copies the region of the frameWidth x frameHeight frame into `dest`, rows packed,
// and returns the bytes written. Kinds up to 81 take right and bottom as inclusive
// (limited to the record's size) and get the rows bottom first; later kinds get them
// top first. Only what lies inside the frame is copied.
std::size_t copyRegion(const std::uint8_t* frame, int frameWidth, int frameHeight, int kind, int recordWidth,
                       int recordHeight, const ScanwireRect& rect, std::uint8_t* dest);

} // namespace scanwire
