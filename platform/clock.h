// A steady clock (never set back) counted from an arbitrary start.
#pragma once

#include <chrono>
#include <cstdint>

namespace vz {

std::int64_t steadyMilliseconds();
std::int64_t steadyMicroseconds();
// Milliseconds in 32 bits that wrap around, like the Windows tick count.
std::uint32_t tickCount();
// Microsecond ticks and their rate, for code written against a performance counter.
inline constexpr std::int64_t kSteadyTicksPerSecond = 1000000;

} // namespace vz
