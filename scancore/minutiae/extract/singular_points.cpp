// Cores and deltas at pixel level: candidate cells from the winding of the sampled
// orientation field, refined to the end of the line where the orientation wraps from
// 119 to 0, and typed and directed by the orientation profile on a circle around them.
#include <algorithm>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/imaging/winding.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

// Finds cores and deltas in a per-pixel orientation plane whose values run from 0 to 119.
// DetectSingularPoints samples one value per 8 x 8 cell, takes cells whose surrounding ring winds
// by a full period as candidates, and has RefineInCell turn them into scored pixels in a shared
// list of at most ten. SingularDirection then has to confirm the type that the winding gave, or
// the point is dropped. What remains is thinned to the two strongest of each type, and a pair of
// cores must also fit together in direction before both are written out.
struct Cell {
    int a, b;  // cell column and row (8 x 8 pixels)
    int type;  // 1 core, 0 delta
};

struct Refined {
    int x, y, score, type, direction;
};

// Averages over a 25 x 25 window clipped to the image. The low seven bits alone are tested, so
// pixels flagged unreliable in bit 7 still count if their value is below 120.
int MeanOrientationDifference(int x, int y, ConstPixels orientation, Size s) {
    const int c = orientation[y * s.width + x] & 127;
    if (c >= 120) return 0;
    int sum = 0, n = 0;
    for (int yy = std::max(y - 12, 0); yy <= std::min(y + 12, s.height - 1); ++yy)
        for (int xx = std::max(x - 12, 0); xx <= std::min(x + 12, s.width - 1); ++xx) {
            const int o = orientation[yy * s.width + xx] & 127;
            if (o < 120) { sum += OrientationDifference(o, c); ++n; }
        }
    return n ? sum / n : 0;
}

// A window that reaches outside the image counts as unreliable; the bounds are tested first so
// that no pixel outside is read.
bool WindowReliable(int x, int y, int r, ConstPixels orientation, Size s) {
    for (int yy = y - r; yy <= y + r; ++yy)
        for (int xx = x - r; xx <= x + r; ++xx)
            if (xx < 0 || yy < 0 || xx >= s.width || yy >= s.height || !Reliable(orientation[yy * s.width + xx]))
                return false;
    return true;
}

// Points less than 10 pixels apart share one entry. The first close entry settles it: a higher
// score replaces it whole, type included, and a tie keeps the older one. A cell refined twice
// therefore adds nothing new.
void MergeSingularPoint(std::vector<Refined>& list, const Refined& p) {
    for (Refined& q : list) {
        const int dx = q.x - p.x, dy = q.y - p.y;
        if (dx * dx + dy * dy < 100) {
            if (p.score > q.score) q = p;
            return;
        }
    }
    list.push_back(p);
}

// Mark the wrap line inside one cell and score the pixels where it ends.
void RefineInCell(const Cell& cell, ConstPixels orientation, Size s, std::vector<Refined>& list) {
    const int w = s.width;
    bool mark[8][8] = {};
    auto o = [&](int x, int y) { return orientation[y * w + x] & 127; };
    for (int j = 0; j < 8; ++j) {
        const int y = cell.b * 8 + j;
        if (y < 1 || y >= s.height - 1) continue;
        for (int i = 0; i < 8; ++i) {
            const int x = cell.a * 8 + i;
            if (x < 1 || x >= w - 1) continue;
            const int c = o(x, y);
            // Only values within a few steps of the wrap qualify: 0 to 6 and 114 to 119.
            if (!(c <= 6 || (c >= 114 && c < 120))) continue;
            const int l = o(x - 1, y), r = o(x + 1, y), u = o(x, y - 1), d = o(x, y + 1);
            if (l >= 120 || r >= 120 || u >= 120 || d >= 120) continue;
            auto opposite = [](int p, int q) { return (p < 60 && q > 60) || (p > 60 && q < 60); };
            // With 118 on the left and 2 on the right the pixel lies on the wrap line. A neighbour
            // of exactly 60 is on neither side.
            if (opposite(l, r) || opposite(u, d)) {
                mark[j][i] = true;
                ++i;  // the next pixel of the row is skipped
            }
        }
    }
    static constexpr int kAround[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            if (!mark[j][i]) continue;
            // Counts the changes from marked to unmarked on the way round the pixel. Two or more
            // mean the line passes through; 0 or 1 means it ends here or the pixel stands alone.
            // Neighbours outside the cell count as unmarked, so a line that leaves the cell also
            // ends at its border.
            int steps = 0;
            for (int k = 0; k < 8; ++k) {
                auto at = [&](int kk) {
                    const int ii = i + kAround[kk % 8][0], jj = j + kAround[kk % 8][1];
                    return ii >= 0 && jj >= 0 && ii < 8 && jj < 8 && mark[jj][ii];
                };
                if (at(k) && !at(k + 1)) ++steps;
            }
            if (steps > 1) continue;
            const int x = cell.a * 8 + i, y = cell.b * 8 + j;
            const int score = MeanOrientationDifference(x, y, orientation, s);
            if (score > 9) MergeSingularPoint(list, {x, y, score, cell.type, -1});
            if (list.size() >= 10) return;
        }
    }
}

}  // namespace

// Returns 0 to 239 for a core's direction, -2 for the three-armed profile of a delta, and -1 for
// neither. A full circle has 240 steps, so k and k + 120 are opposite sides of the point.
int SingularDirection(int x, int y, ConstPixels orientation, Size s) {
    const DirectionTables& t = Tables();
    int profile[240];
    auto sample = [&](int k, int sign, int& out) {
        // Radius 30 is preferred; 10 is the fallback where the outer sample is outside the image
        // or unreliable. If both fail for a single direction, the whole profile is given up.
        for (int dist : {30, 10}) {
            const int px = x + sign * ((dist * t.cos[k]) >> 14), py = y + sign * ((dist * t.sin[k]) >> 14);
            if (px < 0 || py < 0 || px >= s.width || py >= s.height) continue;
            const std::uint8_t v = orientation[py * s.width + px];
            if (!Reliable(v)) continue;
            out = v & 127;
            return true;
        }
        return false;
    };
    for (int k = 0; k < 120; ++k) {
        int a, b;
        if (!sample(k, 1, a) || !sample(k, -1, b)) return -1;
        profile[k] = OrientationDifference(a, k);
        profile[k + 120] = OrientationDifference(b, k);
    }
    int smooth[240];
    int mn = 1 << 30, mx = -1, minPos = 0;
    for (int k = 0; k < 240; ++k) {
        int sum = 0;
        for (int d = -2; d <= 2; ++d) sum += profile[WrapDirection(k + d)];
        smooth[k] = sum;
        if (sum < mn) { mn = sum; minPos = k; }
        mx = std::max(mx, sum);
    }
    // With mn = 20 and mx = 260, th is 80: a run starts above 180 and ends below 100, so ripples
    // in between do not split it. A range under 30 is too flat to judge.
    const int th = (mx - mn) / 3;
    if (th <= 9) return -1;
    // Runs above the high mark, walked from the minimum with hysteresis.
    std::vector<int> runs;
    bool high = false;
    int runStart = 0;
    // Starting at the minimum keeps a run from straddling the start, and step 240 is back at the
    // minimum, so every run gets closed.
    for (int i = 0; i <= 240; ++i) {
        const int k = WrapDirection(minPos + i);
        if (!high && smooth[k] > mx - th) { high = true; runStart = i; }
        else if (high && (smooth[k] < mn + th || i == 240)) {
            high = false;
            runs.push_back(WrapDirection(minPos + (runStart + i) / 2));
        }
    }
    int low = minPos;
    if (runs.size() == 3) {
        // Three runs make a delta if they are spaced evenly enough: gaps of 60, 70 and 110 spread
        // by 50 and pass, 40, 80 and 120 spread by 80 and fail. With a minimum above 200, only the
        // first run is kept and the profile is treated as having one.
        if (mn <= 200) {
            int gaps[3];
            for (int i = 0; i < 3; ++i) gaps[i] = WrapDirection(runs[(i + 1) % 3] - runs[i]);
            const int spread = *std::max_element(gaps, gaps + 3) - *std::min_element(gaps, gaps + 3);
            return spread <= 60 ? -2 : -1;
        }
        runs.resize(1);
    }
    if (runs.size() == 2) {
        if (WrapDirection(runs[1] - runs[0]) >= 64 && WrapDirection(runs[1] - runs[0]) <= 115) return -1;
        // The walk from the first run to the second does not cross minPos, so low becomes the dip
        // between the two runs instead of the overall minimum.
        int best = 1 << 30;
        for (int k = runs[0]; k != runs[1]; k = WrapDirection(k + 1))
            if (smooth[k] < best) { best = smooth[k]; low = k; }
    } else if (runs.size() != 1) {
        // At least one run exists once th exceeds 9, so this means four or more.
        return -1;
    }
    // The middle of the low stretch around the minimum: the ridges run radially there,
    // which is the side the loop opens to; the direction points from it to the core.
    int left = 0, right = 0;
    while (left < 120 && smooth[WrapDirection(low - left)] <= 80) ++left;
    while (right < 120 && smooth[WrapDirection(low + right)] <= 80) ++right;
    // With low = 50, left = 10 and right = 20 the stretch is 41 to 69 and the result 55. If low
    // itself is above 80, both counts are 0 and low is used as it is.
    const int direction = WrapDirection(low + (right - left) / 2);
    return smooth[WrapDirection(direction + 120)] > 29 ? direction : -1;
}

void DetectSingularPoints(SingularList& points, ConstPixels orientation, Size s) {
    points.count = 0;
    const int gc = s.width / 8, gr = s.height / 8;
    // The orientation at the centre of every cell, -1 where it is unreliable.
    std::vector<int> samples(static_cast<std::size_t>(std::max(gc * gr, 1)));
    for (int b = 0; b < gr; ++b)
        for (int a = 0; a < gc; ++a) {
            const std::uint8_t v = orientation[(8 * b + 4) * s.width + 8 * a + 4];
            samples[b * gc + a] = Reliable(v) ? (v & 127) : -1;
        }
    auto sample = [&](int a, int b) { return samples[b * gc + a]; };
    auto inGrid = [&](int a, int b) { return a >= 0 && b >= 0 && a < gc && b < gr; };
    // The 16 cells at distance two around a cell, in ring order, which the winding sum depends on.
    static const std::vector<Offset> kRing = ChebyshevRing(2);
    const WindingRule rule{120, -1, false, HalfStep::FlipSign};

    std::vector<Cell> candidates;
    int ring[16];  // the ring as offsets in the sample grid
    for (int i = 0; i < 16; ++i) ring[i] = kRing[i].dy * gc + kRing[i].dx;
    // The ring reaches two cells out on every side: cells nearer the edge are never inside.
    for (int b = 2; b < gr - 2 && candidates.size() < 64; ++b) {
        for (int a = 2; a < gc - 2 && candidates.size() < 64; ++a) {
            const int* const centre = &samples[b * gc + a];
            if (*centre < 0) continue;
            int values[16];
            int low = 120, high = -1;
            for (int i = 0; i < 16; ++i) {
                values[i] = centre[ring[i]];
                low = std::min(low, values[i]);
                high = std::max(high, values[i]);
            }
            // All reliable and within less than a half turn: no step wraps, the winding is 0.
            if (low >= 0 && high - low < 60) continue;
            const auto sum = WindingSum(values, 16, rule);
            // One full period of 120 round the ring marks a core, minus one a delta; any other
            // sum, or none, leaves the cell out.
            if (sum && *sum == 120) candidates.push_back({a, b, 1});
            else if (sum && *sum == -120) candidates.push_back({a, b, 0});
        }
    }
    std::vector<Cell> listed;
    static constexpr int kSteps[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const Cell& c : candidates) {
        if (listed.size() >= 64) break;
        listed.push_back(c);
        for (const auto& st : kSteps) {
            // At the first direction where the cell three steps away is unreliable or off the
            // grid, the adjoining cell on that side is searched too. Each candidate adds at most
            // one such neighbour.
            const int fa = c.a + 3 * st[0], fb = c.b + 3 * st[1];
            if (!inGrid(fa, fb) || sample(fa, fb) < 0) {
                if (listed.size() < 64 && inGrid(c.a + st[0], c.b + st[1]))
                    listed.push_back({c.a + st[0], c.b + st[1], c.type});
                break;
            }
        }
    }
    std::vector<Refined> refined;
    for (const Cell& c : listed) {
        // The limit favours cells listed first, not the strongest points, since ranking comes
        // later.
        if (refined.size() >= 10) break;
        RefineInCell(c, orientation, s, refined);
    }
    std::vector<Refined> cores, deltas;
    for (Refined& p : refined) {
        p.direction = SingularDirection(p.x, p.y, orientation, s);
        if (p.type == 1 && p.direction >= 0) cores.push_back(p);
        else if (p.type == 0 && p.direction == -2) deltas.push_back(p);
    }
    // Keeps at most two points, strongest first, with a minimum distance: 10 pixels for cores, 80
    // for deltas. Cores need the check again because a replacement in MergeSingularPoint can move
    // an entry close to another.
    auto keepStrongest = [](std::vector<Refined>& list, int minSquared) {
        std::stable_sort(list.begin(), list.end(), [](const Refined& l, const Refined& r) { return l.score > r.score; });
        std::vector<Refined> kept;
        for (const Refined& p : list) {
            bool near = false;
            for (const Refined& q : kept) {
                const int dx = p.x - q.x, dy = p.y - q.y;
                near = near || dx * dx + dy * dy < minSquared;
            }
            if (!near && kept.size() < 2) kept.push_back(p);
        }
        list = kept;
    };
    keepStrongest(cores, 100);
    keepStrongest(deltas, 6400);
    if (cores.size() == 2) {
        Refined& c0 = cores[0];
        Refined& c1 = cores[1];
        const int dd = WrapDirection(c0.direction - c1.direction);
        const int towards = DirectionBetween(c0.x, c0.y, c1.x, c1.y);
        // Two cores are kept only if their directions are roughly opposed, 65 to 175 steps apart,
        // and the first does not point towards the second.
        if (dd < 65 || dd > 175 || DirectionDifference(c0.direction, towards) < 60) {
            // The first core has the higher or equal score and normally stays; the second wins
            // only with a reliable window where the first has none.
            const bool second = c1.score > 30 && WindowReliable(c1.x, c1.y, 15, orientation, s) &&
                                !WindowReliable(c0.x, c0.y, 15, orientation, s);
            // c0 and c1 refer into this vector and must not be used after the erase.
            cores.erase(cores.begin() + (second ? 0 : 1));
        } else {
            const int dx = c0.x - c1.x, dy = c0.y - c1.y;
            // Under 30 pixels apart, both directions are replaced by opposite ones along the line
            // joining the cores.
            if (dx * dx + dy * dy < 900) {
                c0.direction = DirectionBetween(c1.x, c1.y, c0.x, c0.y);
                c1.direction = WrapDirection(c0.direction + 120);
            }
        }
    }
    // Cores go before deltas, at most two of each, so the list cannot overflow. Deltas carry 255,
    // which is outside the range of real directions.
    for (const auto* group : {&cores, &deltas}) {
        for (const Refined& p : *group) {
            const int k = points.count++;
            points.x[k] = static_cast<std::int16_t>(p.x);
            points.y[k] = static_cast<std::int16_t>(p.y);
            points.direction[k] = static_cast<std::int16_t>(p.type == 1 ? p.direction : 255);
            points.type[k] = static_cast<std::int16_t>(p.type);
            points.score[k] = static_cast<std::int16_t>(p.score);
        }
    }
}

}  // namespace vz::fp
