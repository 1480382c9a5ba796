// Integer direction arithmetic shared by the extractor, the matchers and ridgept.
// A direction is 0..239 in 1.5-degree steps (0 towards -x, 60 towards -y, growing
// clockwise on screen); a ridge orientation is 0..119 (0 horizontal, 60 vertical).
#pragma once
#include <cstdint>

namespace vz::fp {

constexpr int kTurn = 240;
constexpr int kHalfTurn = 120;
constexpr int kFixedOne = 16384;  // scale of the sine and cosine tables
constexpr int kNoOrientation = 127;

struct DirectionTables {
    std::uint8_t atan[50 * 50];  // [dy * 50 + dx]: atan(dy / dx) in direction units, 0..60
    int cos[kTurn];              // 16384 * cos(k * 1.5 deg), truncated from single precision
    int sin[kTurn];
};

// Built once, on first use (thread-safe static initialisation).
const DirectionTables& Tables();

int DirectionBetween(int x1, int y1, int x2, int y2);
int IntSqrt(int v);
// |a - b| folded to 0..120 on the circle of 240.
inline int DirectionDifference(int a, int b) {
    int d = a > b ? a - b : b - a;
    if (d >= kTurn) d %= kTurn;
    return d > kHalfTurn ? kTurn - d : d;
}
// |a - b| folded to 0..60 on the circle of 120.
inline int OrientationDifference(int a, int b) {
    int d = a > b ? a - b : b - a;
    if (d >= kHalfTurn) d %= kHalfTurn;
    return d > 60 ? kHalfTurn - d : d;
}
inline int WrapDirection(int d) { d %= kTurn; return d < 0 ? d + kTurn : d; }
inline int WrapOrientation(int d) { d %= kHalfTurn; return d < 0 ? d + kHalfTurn : d; }

}  // namespace vz::fp
