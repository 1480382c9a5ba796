// The tests over the real scancore with the simulated scanner: the simulated link is
// selected before scancore is loaded, with private config and runtime folders.
#pragma once

#include "scancore/sim/scansim.h"

#include <cstdint>
#include <vector>

namespace scanwiretest {

constexpr int kSide = scansim::kSensorSide;

// A sensor picture: dark left half, light right half, a mid-grey band across the top.
std::vector<std::uint8_t> halvesPicture();
bool allWhite(const std::vector<std::uint8_t>& frame);

} // namespace scanwiretest
