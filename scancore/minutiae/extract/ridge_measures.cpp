// What the record keeps about the ridge flow besides the minutiae: the block orientation
// grid, the singular points, the ridge-edge density around them and the ridge period.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/row_loops.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

// Condenses the orientation field, the singular points and the ridge image into a few small
// values. Two functions write into a FeatureRecord, and two return a single number computed from
// the images. They share no state and can run in any order once their inputs are complete.
// Throughout, an orientation byte holds a direction below 120, and bit 7 marks the pixel as
// unreliable, which takes it out of the measurements.
void BuildOrientationGrid(FeatureRecord& record, ConstPixels orientation, Size s) {
    // At most 25 x 25 blocks are kept, and blocks further right or down are dropped. Rows are
    // packed with stride cols, not 25, so a reader needs gridCols to find an entry.
    const int cols = std::min(s.cols(), 25), rows = std::min(s.rows(), 25);
    record.gridCols = static_cast<std::uint8_t>(cols);
    record.gridRows = static_cast<std::uint8_t>(rows);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            // Each 16 x 16 block is represented by the pixel at its centre, not by an average:
            // block i = 2, j = 3 reads x = 56, y = 40.
            const std::uint8_t o = orientation[(16 * i + 8) * s.width + 16 * j + 8];
            record.grid[i * cols + j] = o < 120 ? o : kNoGridOrientation;
        }
}

// Keeps the first kMaxSingular points in list order. Any type other than 1 is stored as isCore 0.
void CopySingularPoints(const SingularList& points, FeatureRecord& record) {
    const int n = std::min(points.count, kMaxSingular);
    record.singularCount = static_cast<std::uint8_t>(n);
    for (int k = 0; k < n; ++k) {
        record.singular[k].x = points.x[k];
        record.singular[k].y = points.y[k];
        record.singular[k].direction = static_cast<std::uint8_t>(points.direction[k]);
        record.singular[k].isCore = static_cast<std::uint8_t>(points.type[k] == 1);
    }
}

namespace {

using namespace rows;


// Over n pixels of a row: the reliable ones (an orientation byte below 120 is reliable)
// and, of those, the ones whose 3 x 3 sum is neither all black nor all white.
void CountEdges(const std::uint16_t* __restrict column, const std::uint8_t* __restrict orientation, int n, int& count,
                int& edges) {
    // Nine pixels of 0 sum to 0 and nine of 255 to 2295, both outside 9..2286; a single 255 among
    // zeros gives 255 and counts as an edge.
    auto edge = [](int sum) { return sum >= 9 && sum <= 2286; };
    int x = 0;
    for (; x + kLanes <= n; x += kLanes) {
        std::uint8_t reliable[kLanes], counted[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            reliable[k] = orientation[x + k] < 120;
            // Entry x of column belongs to the left neighbour of pixel x, so column must hold n +
            // 2 entries.
            counted[k] = reliable[k] & edge(column[x + k] + column[x + k + 1] + column[x + k + 2]);
        }
        for (int k = 0; k < kLanes; ++k) {
            count += reliable[k];
            edges += counted[k];
        }
    }
    for (; x < n; ++x) {
        const int reliable = orientation[x] < 120;
        count += reliable;
        edges += reliable & edge(column[x] + column[x + 1] + column[x + 2]);
    }
}

}  // namespace

// Returns the share of edge pixels among the reliable ones on a scale of 0..255, in a square of
// radius r: 300 edges in 400 pixels give 191. The square is centred on the mean position of the
// points whose type is not -1, or on the image centre if there are none.
int RidgeDensityAtCentre(const SingularList& points, ConstPixels orientation, int r, ConstPixels ridges, Size s) {
    const int w = s.width, h = s.height;
    int cx = w / 2, cy = h / 2, n = 0, sx = 0, sy = 0;
    for (int k = 0; k < points.count; ++k)
        if (points.type[k] != -1) { sx += points.x[k]; sy += points.y[k]; ++n; }
    if (n) { cx = sx / n; cy = sy / n; }
    // 3 x 3 sums from three-row column sums; the window never leaves the image.
    const int x0 = std::max(cx - r, 1), x1 = std::min(cx + r, w - 2);
    // Clipping can leave no column, for instance in an image under 3 pixels wide; the vector size
    // below relies on this exit.
    if (x0 > x1) return 0;
    int count = 0, edges = 0;
    std::vector<std::uint16_t> column(static_cast<std::size_t>(x1 - x0 + 3));
    for (int y = std::max(cy - r, 1); y <= std::min(cy + r, h - 2); ++y) {
        // Starts one column left of x0 and spans two columns more than are counted, for the
        // neighbours on both sides.
        const ConstPixels row = ridges + static_cast<std::size_t>(y) * w + x0 - 1;
        ColumnSums(column.data(), row - w, row, row + w, x1 - x0 + 3);
        CountEdges(column.data(), orientation + static_cast<std::size_t>(y) * w + x0, x1 - x0 + 1, count, edges);
    }
    return count ? edges * 255 / count : 0;
}

namespace {

// Ridge period at (x, y) in sixths of a pixel, from colour changes along the normal.
int RidgePeriodAt(int x, int y, ConstPixels image, ConstPixels orientation, Size s) {
    const DirectionTables& t = Tables();
    const int o = orientation[y * s.width + x] & 127;
    // Sixty steps are a quarter turn; choosing the sign keeps the table index below 120, so 100
    // becomes 40.
    const int normal = o < 60 ? o + 60 : o - 60;
    const int c = t.cos[normal], sn = t.sin[normal];
    auto at = [&](int step, int& px, int& py) {
        // The table values are fixed point with 14 fraction bits: 10 steps at 8192 move 5 pixels.
        // The shift rounds down, also for negative steps.
        px = x + ((step * c) >> 14);
        py = y + ((step * sn) >> 14);
        return px >= 0 && py >= 0 && px < s.width && py < s.height;
    };
    const int start = image[y * s.width + x];
    int px, py, step = 0, colour = -1, fx = 0, fy = 0, counted = 0;
    for (step = 1; step < 200 && colour < 0; ++step) {
        if (!at(step, px, py)) break;
        const int v = image[py * s.width + px];
        if (v != start) { colour = v; fx = px; fy = py; }
    }
    // No colour change within 199 steps or before the image border: 0 tells the caller that there
    // is no period here.
    if (colour < 0) return 0;
    // Forward: count returns to the new colour after the first change.
    int last = colour;
    for (; step < 200 && counted < 3; ++step) {
        if (!at(step, px, py)) break;
        const int v = image[py * s.width + px];
        if (v != last) {
            // Each return to this colour completes one ridge and valley, and the end point moves
            // only then, so a trailing part of a period is left out.
            if (v == colour) { ++counted; fx = px; fy = py; }
            last = v;
        }
    }
    // Backward: count returns to the start colour after a change.
    int bx = x, by = y, back = 0;
    last = start;
    for (step = -1; step > -200 && back < 3; --step) {
        if (!at(step, px, py)) break;
        const int v = image[py * s.width + px];
        if (v != last) {
            if (v == start) { ++back; bx = px; by = py; }
            last = v;
        }
    }
    const int n = counted + back;
    if (n == 0) return 0;
    const int dx = fx - bx, dy = fy - by;
    // With a period of 9 pixels, three returns each way can put the ends 55 pixels apart: 6 * 55 /
    // 6 = 55 sixths, about 9.2 pixels.
    return 6 * IntSqrt(dx * dx + dy * dy) / n;
}

}  // namespace

// Averages the period over a 3 x 3 grid of points around the image centre, w / 4 apart in both
// directions. If none yields a value, the grid moves down 30 pixels and the search starts afresh;
// the first round with a value decides.
int MeanRidgePeriod(ConstPixels ridges, ConstPixels orientation, const SingularList& points, Size s) {
    const int w = s.width, h = s.height;
    for (int shift = 0;; shift += 30) {
        int sum = 0, n = 0;
        bool anyInside = false;
        for (int gy = -1; gy <= 1; ++gy) {
            for (int gx = -1; gx <= 1; ++gx) {
                const int x = w / 2 + gx * (w / 4), y = h / 2 + gy * (w / 4) + shift;
                // Points too near the bottom do not set anyInside. As y grows each round, the
                // outer loop is certain to end.
                if (y + 15 >= h) continue;
                anyInside = true;
                // This bounds check must come first: the reliability samples below read up to 15
                // pixels away from the point.
                bool ok = x - 15 >= 0 && x + 15 < w && y - 15 >= 0;
                for (int dy = -15; dy <= 15 && ok; dy += 15)
                    for (int dx = -15; dx <= 15 && ok; dx += 15) ok = Reliable(orientation[(y + dy) * w + x + dx]);
                for (int k = 0; k < points.count && ok; ++k)
                    ok = !(std::abs(points.x[k] - x) < 15 && std::abs(points.y[k] - y) < 15);
                if (!ok) continue;
                const int v = RidgePeriodAt(x, y, ridges, orientation, s);
                if (v > 0) { sum += v; ++n; }
            }
        }
        // The cap of 120 sixths corresponds to a period of 20 pixels.
        if (n) return std::clamp(sum / n, 0, 120);
        if (!anyInside) return 0;
    }
}

}  // namespace vz::fp
