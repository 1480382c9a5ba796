// Square rings around a candidate: the Poincare sum of the direction field, what the walk
// met on the way, and the scores built from them.
#include <algorithm>
#include <vector>

#include "ridgept/singular_point_extractor.h"
#include "scancore/imaging/winding.h"

namespace vz::ridgept {

namespace {

const std::vector<vz::fp::Offset>& Ring(int radius) {
    static const std::vector<std::vector<vz::fp::Offset>> rings = [] {
        std::vector<std::vector<vz::fp::Offset>> r(65);
        for (int k = 1; k <= 64; ++k) r[k] = vz::fp::ChebyshevRing(k);
        return r;
    }();
    return rings[std::clamp(radius, 1, 64)];
}

int Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

RingWalk SingularPointExtractor::WalkRing(int radius, int row, int column) const {
    RingWalk walk;
    if (row - radius < 0 || column - radius < 0 || row + radius >= height_ || column + radius >= width_) {
        walk.atBorder = true;
        return walk;
    }
    const auto& ring = Ring(radius);
    std::vector<int> values(ring.size());
    bool met[kDirections] = {};
    for (std::size_t i = 0; i < ring.size(); ++i) {
        values[i] = direction_[(row + ring[i].dy) * width_ + column + ring[i].dx];
        if (values[i] < kDirections) met[values[i]] = true;
        else ++walk.withoutDirection;
    }
    walk.points = static_cast<int>(ring.size());
    const vz::fp::WindingRule rule{kDirections, kNoDirection, true, vz::fp::HalfStep::KeepSign};
    walk.poincare = vz::fp::WindingSum(values.data(), walk.points, rule).value_or(0);
    walk.directionsMet = static_cast<int>(std::count(met, met + kDirections, true));
    // Changes of turning sense along the walk: a clean singular point turns one way only.
    int lastSign = 0, reversals = 0, previous = -1;
    for (int k = 0; k <= walk.points; ++k) {
        const int v = values[k % walk.points];
        if (v >= kDirections) continue;
        if (previous >= 0 && v != previous) {
            int d = v - previous;
            if (d > 6) d -= 12;
            if (d < -6) d += 12;
            const int sign = d > 0 ? 1 : -1;
            if (lastSign && sign != lastSign) ++reversals;
            lastSign = sign;
        }
        previous = v;
    }
    walk.changes = reversals + 2;
    return walk;
}

int SingularPointExtractor::RingMeanGrey(int radius, int row, int column) const {
    long sum = 0, n = 0;
    for (const auto& o : Ring(radius)) {
        const int y = row + o.dy, x = column + o.dx;
        if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
        sum += work_[y * width_ + x];
        ++n;
    }
    return n ? static_cast<int>(sum / n) : 0;
}

int SingularPointExtractor::RingScore(int radius, int row, int column, bool core) const {
    const RingWalk walk = WalkRing(radius, row, column);
    const int p = walk.atBorder ? 0 : walk.poincare;
    int poincare;
    if (core) poincare = p == 12 ? 15 : p == 0 ? 5 : (radius > 20 && p == 24) ? 15 : -1;
    else poincare = p == -12 ? 15 : p == 0 ? 5 : -1;
    if (poincare < 0) return 0;
    int sum = poincare;
    static constexpr int kMet[13] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 5, 8, 10};
    sum += kMet[std::clamp(walk.directionsMet, 0, 12)];
    static constexpr int kChanges[11] = {0, 0, 10, 10, 8, 7, 6, 4, 3, 2, 1};
    sum += walk.changes <= 10 ? kChanges[walk.changes] : 0;
    const int points = std::max(walk.points, 1);
    const int z = walk.withoutDirection;  // shares compared in whole numbers: z / points < limit
    if (core) sum += z == 0 ? 10 : z * 20 < points ? 8 : z * 10 < points ? 5 : z * 5 < points ? 3 : 0;
    else sum += z == 0 ? 10 : z * 20 < points ? 8 : z * 10 < points ? 7 : z * 5 < points ? 5 : z * 10 < 3 * points ? 3 : z * 10 < 4 * points ? 1 : 0;
    const int m = RingMeanGrey(radius, row, column);
    if (core)
        sum += Between(m, 60, 100) ? 10 : Between(m, 101, 120) ? 8 : Between(m, 121, 140) ? 5 : Between(m, 141, 160) ? 2
             : Between(m, 50, 59) ? 9 : Between(m, 40, 49) ? 8 : Between(m, 30, 39) ? 6 : Between(m, 20, 29) ? 4 : Between(m, 10, 19) ? 2 : 0;
    else
        sum += Between(m, 60, 100) ? 10 : Between(m, 101, 120) ? 8 : Between(m, 121, 140) ? 5 : Between(m, 141, 160) ? 2
             : Between(m, 40, 59) ? 8 : Between(m, 30, 39) ? 6 : Between(m, 20, 29) ? 5 : Between(m, 10, 19) ? 2 : 0;
    return sum * 100 / 55;
}

}  // namespace vz::ridgept
