// Poincare winding of an orientation field around a closed ring of samples: the one
// singular-point test that the extractor and ridgept share.
#pragma once
#include <optional>
#include <vector>

namespace vz::fp {

struct Offset {
    int dx, dy;
};

// The 8 * radius points at Chebyshev distance `radius`, clockwise on screen (the way
// angles grow with y pointing down), starting at (radius, 0). Walked this way, a core
// (loop) winds positive and a delta negative.
std::vector<Offset> ChebyshevRing(int radius);

// How a step of exactly half a period between two samples is taken.
enum class HalfStep { KeepSign, FlipSign, Undefined };

struct WindingRule {
    int period;        // 120 for orientations, 12 for a 12-direction map
    int invalid;       // values equal to this, or outside 0..period-1, have no orientation
    bool bridgeGaps;   // true: step from the last valid sample over invalid ones
    HalfStep half;
};

// Sum of the steps between consecutive samples around the closed ring, each step wrapped
// into one half period either way. Empty when a half step makes the winding undefined.
// A loop gives +period, a delta -period, a whorl +2 * period.
std::optional<int> WindingSum(const int* values, int n, const WindingRule& rule);

}  // namespace vz::fp
