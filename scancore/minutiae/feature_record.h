// The in-memory result of extraction, which the template codec writes and the matchers read.
#pragma once
#include <cstdint>

namespace vz::fp {

constexpr int kMaxSingular = 4;
constexpr int kMaxMinutiae = 50;
constexpr int kGridCells = 625;
constexpr int kTemplateBytes = 1024;
constexpr std::uint8_t kFormatTag = '@';
constexpr std::uint8_t kNoGridOrientation = 255;
constexpr int kClassNoCore = 10;

struct SingularPoint {
    std::int16_t x, y;
    std::uint8_t direction;  // 0..239 for a core, 255 for a delta
    std::uint8_t isCore;
};

struct MinutiaRecord {
    std::int16_t x, y;
    std::uint8_t angle;              // direction 0..239
    std::uint8_t orientationSpread;  // 0..255
    std::uint8_t quality;            // 0..63
    std::uint8_t type;               // 0 ridge ending, 1 bifurcation
};

struct FeatureRecord {
    std::uint8_t format;
    std::uint8_t headerLength;
    std::int16_t width, height;
    std::uint8_t patternClass;
    std::uint8_t ridgeDensity;
    std::uint8_t ridgePeriod;
    std::int16_t traceEnds[8];  // 4 x, then 4 y
    std::uint8_t gridCols, gridRows;
    std::uint8_t grid[kGridCells];
    std::uint8_t singularCount;
    SingularPoint singular[kMaxSingular];
    std::uint8_t minutiaCount;
    MinutiaRecord minutiae[kMaxMinutiae];
};

}  // namespace vz::fp
