// The outside mosaic engine rollmix hands its calls to when it is installed:
// what rollmix expects of it. It exports the 18 MOSAIC_* functions and a stamp
// word that shows it was loaded just now by a host that knows it.
#pragma once

#include <cstdint>

namespace vz::rollmix {

inline constexpr const char kEngineFileName[] = "librollext.so";
inline constexpr const char kEngineStampSymbol[] = "RollEngineStamp";

// The stamp is the engine's tick count at load, keyed; a host accepts it while
// it is fresh. The same relation holds for rollmix's own stamp word.
inline constexpr std::uint32_t kEngineStampKey = 0x52584D31u;
inline constexpr std::uint32_t kEngineStampFreshMs = 10000;

inline std::uint32_t engineStampAt(std::uint32_t tickMs) { return tickMs ^ kEngineStampKey; }

inline bool engineStampFresh(std::uint32_t stamp, std::uint32_t nowMs)
{
    return static_cast<std::uint32_t>(nowMs - (stamp ^ kEngineStampKey)) < kEngineStampFreshMs;
}

} // namespace vz::rollmix
