// Integer direction arithmetic shared by the extractor, the matchers and ridgept.
// A direction is 0..239 in 1.5-degree steps (0 towards -x, 60 towards -y, growing
// clockwise on screen); a ridge orientation is 0..119 (0 horizontal, 60 vertical).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>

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

// Inline, as the pair and hull loops call both at every pair. A caller in a loop may look
// the arctangent table up once and pass it in.
inline int DirectionBetween(const std::uint8_t* atan, int x1, int y1, int x2, int y2) {
    int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    // Halved together until both fit the table: the count of halvings worked out at once
    // for the distances a print has, the loop for the rest.
    const int larger = std::max(dx, dy);
    const int halvings = (larger > 49) + (larger > 99) + (larger > 199);
    dx >>= halvings;
    dy >>= halvings;
    while (dx > 49 || dy > 49) { dx >>= 1; dy >>= 1; }
    int g = atan[dy * 50 + dx];
    if (x2 >= x1) g = (y2 < y1) ? 120 - g : 120 + g;
    else if (y2 > y1) g = 240 - g;
    if (g < 0) g += kTurn;
    if (g >= kTurn) g -= kTurn;
    return g;
}

inline int DirectionBetween(int x1, int y1, int x2, int y2) { return DirectionBetween(Tables().atan, x1, y1, x2, y2); }

// Square root rounded to nearest (the bisection it replaces was meant to give exactly this).
inline int IntSqrt(int v) {
    if (v <= 0) return 0;
    if (v > 0x3FFFF) return 512;
    int r = static_cast<int>(std::sqrt(static_cast<float>(v)));  // exact enough below 2^18
    if (r * r > v) --r;
    else if ((r + 1) * (r + 1) <= v) ++r;
    return (v - r * r > r) ? r + 1 : r;
}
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
// OrientationDifference(o, c) for every centre c (0..119) and 7-bit orientation byte o;
// bytes without an orientation (120 and up) count nothing. Built once, on first use.
struct OrientationDifferenceTable {
    std::uint8_t difference[120][128] = {};
    OrientationDifferenceTable() {
        for (int c = 0; c < 120; ++c)
            for (int o = 0; o < 120; ++o) difference[c][o] = static_cast<std::uint8_t>(OrientationDifference(o, c));
    }
};
inline const std::uint8_t* OrientationDifferencesFrom(int centre) {
    static const OrientationDifferenceTable table;
    return table.difference[centre];
}
inline int WrapDirection(int d) { d %= kTurn; return d < 0 ? d + kTurn : d; }
inline int WrapOrientation(int d) { d %= kHalfTurn; return d < 0 ? d + kHalfTurn : d; }

}  // namespace vz::fp
