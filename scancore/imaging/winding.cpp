/*
 * Lays out a closed square ring of offsets and adds up the wrapped angle steps between samples
 * read around such a ring.
 */
#include "scancore/imaging/winding.h"

namespace vz::fp {

std::vector<Offset> ChebyshevRing(int radius) {
    std::vector<Offset> ring;
    if (radius <= 0) return ring;
    ring.reserve(8 * radius);
    const int r = radius;
    // Each side leaves its end corner to the next, so no point repeats: r + 2r + 2r + 2r + r = 8r.
    for (int dy = 0; dy < r; ++dy) ring.push_back({r, dy});       // right side, going down
    for (int dx = r; dx > -r; --dx) ring.push_back({dx, r});      // bottom, going left
    for (int dy = r; dy > -r; --dy) ring.push_back({-r, dy});     // left side, going up
    for (int dx = -r; dx < r; ++dx) ring.push_back({dx, -r});     // top, going right
    for (int dy = -r; dy < 0; ++dy) ring.push_back({r, dy});      // back down to the start
    return ring;
}

std::optional<int> WindingSum(const int* values, int n, const WindingRule& rule) {
    const int p = rule.period, half = p / 2;
    auto valid = [&](int v) { return v != rule.invalid && v >= 0 && v < p; };
    int sum = 0;
    int first = -1;
    for (int i = 0; i < n; ++i)
        if (valid(values[i])) { first = i; break; }
    if (first < 0) return 0;
    int previous = values[first];
    bool previousValid = true;
    // Running k up to n comes back to the first valid sample, which closes the ring.
    for (int k = 1; k <= n; ++k) {
        const int v = values[(first + k) % n];
        if (!valid(v)) {
            previousValid = false;
            continue;
        }
        if (previousValid || rule.bridgeGaps) {
            int d = v - previous;
            // With period 120, going from 115 to 5 gives -110, wrapped to +10. Exactly half stays
            // unwrapped, so either sign reaches the rule below.
            if (d > half) d -= p;
            else if (d < -half) d += p;
            if (d == half || d == -half) {
                if (rule.half == HalfStep::Undefined) return std::nullopt;
                if (rule.half == HalfStep::FlipSign) d = -d;
            }
            sum += d;
        }
        // Updated even after an unbridged gap, so stepping resumes from here.
        previous = v;
        previousValid = true;
    }
    return sum;
}

}  // namespace vz::fp
