// The alignment measures and hull tests against their plain per-cell and per-point forms:
// random records, grids of odd sizes, coordinates far outside the image, repeated and
// collinear points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/geometry/hull.h"
#include "scancore/minutiae/match/alignment.h"

namespace vz::fp {
namespace {

// Minutiae of p with a partner in q, pair by pair.
int PlainAgreeing(const FeatureRecord& p, const FeatureRecord& q, int distance, int angle, bool strict) {
    int n = 0;
    for (int i = 0; i < p.minutiaCount; ++i)
        for (int j = 0; j < q.minutiaCount; ++j) {
            const long dx = p.minutiae[i].x - q.minutiae[j].x, dy = p.minutiae[i].y - q.minutiae[j].y;
            if (dx * dx + dy * dy > static_cast<long>(distance) * distance) continue;
            const int d = DirectionDifference(p.minutiae[i].angle, q.minutiae[j].angle);
            if (strict ? d < angle : d <= angle) { ++n; break; }
        }
    return n;
}

// `spread` pixels around `centre`; a small spread repeats positions often.
FeatureRecord RandomMinutiae(std::mt19937& rng, int count, int centre, int spread) {
    FeatureRecord r{};
    r.minutiaCount = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        MinutiaRecord& m = r.minutiae[i];
        m.x = static_cast<std::int16_t>(centre + static_cast<int>(rng() % (2 * spread + 1)) - spread);
        m.y = static_cast<std::int16_t>(centre + static_cast<int>(rng() % (2 * spread + 1)) - spread);
        m.angle = static_cast<std::uint8_t>(rng() % 256);  // 240..255 as a damaged record may hold
    }
    return r;
}

TEST(MinutiaeAlignPaths, AgreeingMinutiaeCountsEveryMinutiaWithAPartner) {
    std::mt19937 rng(5);
    struct Layout { int count, centre, spread; };
    const Layout layouts[] = {{0, 200, 50}, {1, 200, 3}, {3, 200, 2}, {50, 200, 200}, {50, 0, 2000},
                              {50, 0, 32000}, {37, 100, 12}, {50, -1990, 10}};
    const int distances[] = {0, 1, 10, 12, 15, 16, 17, 100, 300, 40000};
    for (const Layout& la : layouts)
        for (const Layout& lb : layouts)
            for (int round = 0; round < 3; ++round) {
                const FeatureRecord a = RandomMinutiae(rng, la.count, la.centre, la.spread);
                const FeatureRecord b = RandomMinutiae(rng, lb.count, lb.centre, lb.spread);
                for (int distance : distances)
                    for (int angle : {0, 1, 7, 60, 120}) {
                        const int loose = std::min(PlainAgreeing(a, b, distance, angle, false), PlainAgreeing(b, a, distance, angle, false));
                        const int strict = std::min(PlainAgreeing(a, b, distance, angle, true), PlainAgreeing(b, a, distance, angle, true));
                        ASSERT_EQ(AgreeingMinutiae(a, b, distance, angle, false), loose) << la.spread << " " << lb.spread << " d" << distance << " a" << angle;
                        ASSERT_EQ(AgreeingMinutiae(a, b, distance, angle, true), strict) << la.spread << " " << lb.spread << " d" << distance << " a" << angle;
                        const Agreement both = AgreeingMinutiaeBoth(a, b, distance, angle);
                        ASSERT_EQ(both.loose, loose);
                        ASSERT_EQ(both.strict, strict);
                    }
            }
    // A negative distance admits no partner.
    const FeatureRecord same = RandomMinutiae(rng, 10, 200, 5);
    EXPECT_EQ(AgreeingMinutiae(same, same, -1, 7, false), 0);
    EXPECT_EQ(AgreeingMinutiae(same, same, 0, 0, false), 10);
}

// The aligned grid cell by cell: each centre back through the inverse, rounded, over 16.
void PlainAlignGrid(const FeatureRecord& from, const Alignment& a, std::uint8_t* grid) {
    const DirectionTables& t = Tables();
    const int r = WrapDirection(-a.rotation);
    const long c = t.cos[r], sn = t.sin[r];
    for (int i = 0; i < from.gridRows; ++i)
        for (int j = 0; j < from.gridCols; ++j) {
            const long dx = 16 * j + 8 - a.tx - a.cx, dy = 16 * i + 8 - a.ty - a.cy;
            const int x = a.cx + static_cast<int>((dx * c - dy * sn + 8192) >> 14);
            const int y = a.cy + static_cast<int>((dx * sn + dy * c + 8192) >> 14);
            const int sj = x >= 0 ? x / 16 : -1, si = y >= 0 ? y / 16 : -1;
            std::uint8_t v = kNoGridOrientation;
            if (sj >= 0 && si >= 0 && sj < from.gridCols && si < from.gridRows) {
                const int o = from.grid[si * from.gridCols + sj];
                if (o < 120) v = static_cast<std::uint8_t>(WrapOrientation(o + a.rotation));
            }
            grid[i * from.gridCols + j] = v;
        }
}

int PlainGridSimilarity(const std::uint8_t* a, const std::uint8_t* b, int cells, int tolerance, int divisor) {
    long sum = 0;
    int n = 0;
    for (int i = 0; i < cells; ++i) {
        if (a[i] >= 120 || b[i] >= 120) continue;
        int f = OrientationDifference(a[i], b[i]);
        if (f < 5) f = 0;
        else if (f > tolerance) f = 60;
        sum += 60 - f;
        ++n;
    }
    if (n == 0 || divisor * n < cells) return 0;
    return static_cast<int>(sum * 100 / (60L * n));
}

// Mostly smooth flow with holes, the odd value from 120 up, and some noise.
void RandomGrid(std::mt19937& rng, int cells, std::uint8_t* grid) {
    const int base = static_cast<int>(rng() % 120);
    for (int i = 0; i < cells; ++i) {
        const unsigned roll = rng() % 10;
        grid[i] = roll == 0 ? kNoGridOrientation
                  : roll == 1 ? static_cast<std::uint8_t>(120 + rng() % 8)
                  : static_cast<std::uint8_t>(WrapOrientation(base + i % 7 + static_cast<int>(rng() % 9) - 4 + (roll == 2 ? 60 : 0)));
    }
}

TEST(MinutiaeAlignPaths, AlignedGridsAndTheirSimilarityFollowThePlainForm) {
    std::mt19937 rng(11);
    struct Size { int cols, rows; };
    const Size sizes[] = {{1, 1}, {7, 3}, {25, 25}, {17, 9}, {2, 30}};
    for (const Size& s : sizes) {
        const int cells = s.cols * s.rows;
        FeatureRecord from{};
        from.gridCols = static_cast<std::uint8_t>(s.cols);
        from.gridRows = static_cast<std::uint8_t>(s.rows);
        std::vector<std::uint8_t> to(cells);
        for (int round = 0; round < 150; ++round) {
            RandomGrid(rng, cells, from.grid);
            RandomGrid(rng, cells, to.data());
            if (round % 5 == 0) std::copy(from.grid, from.grid + cells, to.begin());
            // Small moves, large ones and centres well off the grid, turns either way.
            const int reach = round % 3 == 0 ? 40 : round % 3 == 1 ? 400 : 3000;
            Alignment a;
            a.rotation = static_cast<int>(rng() % 1001) - 500;
            if (round % 7 == 0) a.rotation = (round / 7 % 4) * 60;  // rows along an axis: one step is 0
            a.cx = static_cast<int>(rng() % (2 * reach + 1)) - reach;
            a.cy = static_cast<int>(rng() % (2 * reach + 1)) - reach;
            a.tx = static_cast<int>(rng() % (2 * reach + 1)) - reach;
            a.ty = static_cast<int>(rng() % (2 * reach + 1)) - reach;
            if (round % 4 == 0) a.tx = a.ty = 0;
            std::vector<std::uint8_t> expected(cells), aligned(cells);
            PlainAlignGrid(from, a, expected.data());
            AlignGrid(from, a, aligned.data());
            ASSERT_EQ(aligned, expected) << s.cols << "x" << s.rows << " round " << round;
            OrientedCells listed;
            ListOrientedCells(to.data(), s.cols, s.rows, listed);
            for (int tolerance : {-3, 0, 5, 30, 60, 200})
                for (int divisor : {1, 5, 6}) {
                    const int plain = PlainGridSimilarity(expected.data(), to.data(), cells, tolerance, divisor);
                    ASSERT_EQ(GridSimilarity(aligned.data(), to.data(), cells, tolerance, divisor), plain);
                    ASSERT_EQ(AlignedGridSimilarity(from, a, listed, tolerance, divisor), plain)
                        << s.cols << "x" << s.rows << " round " << round << " t" << tolerance;
                    // With a floor: the same figure at or above it, something below it otherwise.
                    for (int atLeast : {1, 50, 70, 95, 101}) {
                        const int floored = AlignedGridSimilarity(from, a, listed, tolerance, divisor, atLeast);
                        if (plain >= atLeast) ASSERT_EQ(floored, plain) << atLeast;
                        else ASSERT_LT(floored, atLeast) << atLeast;
                    }
                }
        }
    }
    // Longer runs than any record holds, across the similarity's chunk boundaries.
    for (int cells : {1023, 1024, 1025, 3000}) {
        std::vector<std::uint8_t> a(cells), b(cells);
        RandomGrid(rng, cells, a.data());
        RandomGrid(rng, cells, b.data());
        for (int tolerance : {4, 30}) EXPECT_EQ(GridSimilarity(a.data(), b.data(), cells, tolerance, 2), PlainGridSimilarity(a.data(), b.data(), cells, tolerance, 2));
    }
}

// The hull walk and the inside test as first written: every point tried at every step,
// each edge's distance by division.
void PlainHull(const int* xs, const int* ys, int count, Hull& hull) {
    hull.count = 0;
    if (count < 3) return;
    int start = 0;
    for (int i = 1; i < count; ++i)
        if (xs[i] < xs[start] || (xs[i] == xs[start] && ys[i] < ys[start])) start = i;
    int cur = start, prev = -1;
    for (int step = 0; step <= count && hull.count < kMaxMinutiae; ++step) {
        hull.x[hull.count] = xs[cur];
        hull.y[hull.count] = ys[cur];
        ++hull.count;
        int best = -1;
        for (int i = 0; i < count; ++i) {
            if (i == cur || i == prev || (xs[i] == xs[cur] && ys[i] == ys[cur])) continue;
            if (best < 0) { best = i; continue; }
            const long bx = xs[best] - xs[cur], by = ys[best] - ys[cur], ix = xs[i] - xs[cur], iy = ys[i] - ys[cur];
            const long c = bx * iy - by * ix;
            if (c < 0 || (c == 0 && bx * ix + by * iy > 0 && ix * ix + iy * iy < bx * bx + by * by)) best = i;
        }
        if (best < 0 || best == start || (xs[best] == xs[start] && ys[best] == ys[start])) break;
        prev = cur;
        cur = best;
    }
    if (hull.count < 3) hull.count = 0;
}

int PlainInside(int x, int y, const Hull& hull, int margin) {
    if (hull.count < 3) return 0;
    long cx = 0, cy = 0;
    for (int i = 0; i < hull.count; ++i) { cx += hull.x[i]; cy += hull.y[i]; }
    cx /= hull.count;
    cy /= hull.count;
    for (int i = 0; i < hull.count; ++i) {
        const int j = (i + 1) % hull.count;
        const long ex = hull.x[j] - hull.x[i], ey = hull.y[j] - hull.y[i];
        const long c = ex * (y - hull.y[i]) - ey * (x - hull.x[i]);
        if (c == 0 && x >= std::min(hull.x[i], hull.x[j]) && x <= std::max(hull.x[i], hull.x[j]) &&
            y >= std::min(hull.y[i], hull.y[j]) && y <= std::max(hull.y[i], hull.y[j]))
            return margin >= 0 ? 1 : 0;
        const long inner = ex * (cy - hull.y[i]) - ey * (cx - hull.x[i]);
        const bool outside = inner == 0 ? c != 0 : (c != 0 && (c > 0) != (inner > 0));
        const long length = std::max(1, IntSqrt(static_cast<int>(std::min(ex * ex + ey * ey, 0x3FFFFL))));
        const long dist = std::labs(c) / length;
        if (outside) {
            if (margin <= 0 || dist > margin) return 0;
        } else if (margin < 0 && dist < -margin) {
            return 0;
        }
    }
    return 1;
}

TEST(MinutiaeAlignPaths, HullsAndInsideCountsFollowThePlainForm) {
    std::mt19937 rng(17);
    struct Layout { int count, spread; };
    // Spreads of a few pixels give repeated points and long collinear runs on the boundary.
    const Layout layouts[] = {{3, 1}, {4, 2}, {12, 2}, {50, 3}, {50, 6}, {20, 40}, {50, 200}, {50, 2000}};
    for (const Layout& l : layouts)
        for (int round = 0; round < 200; ++round) {
            FeatureRecord r = RandomMinutiae(rng, l.count, 0, l.spread);
            if (round % 10 == 0)  // all on one line
                for (int i = 0; i < l.count; ++i) r.minutiae[i].y = static_cast<std::int16_t>(2 * r.minutiae[i].x + 1);
            int xs[kMaxMinutiae], ys[kMaxMinutiae];
            for (int i = 0; i < l.count; ++i) { xs[i] = r.minutiae[i].x; ys[i] = r.minutiae[i].y; }
            Hull expected, hull;
            PlainHull(xs, ys, l.count, expected);
            ASSERT_EQ(MinutiaeHull(r, hull), expected.count >= 3);
            ASSERT_EQ(hull.count, expected.count) << l.spread << " round " << round;
            for (int i = 0; i < hull.count; ++i) {
                ASSERT_EQ(hull.x[i], expected.x[i]);
                ASSERT_EQ(hull.y[i], expected.y[i]);
            }
            // Points in, on and around the hull, counted at margins either side of 0.
            const FeatureRecord probe = RandomMinutiae(rng, 50, 0, l.spread + 20);
            for (int margin : {-20, -1, 0, 1, 3, 16, 40}) {
                int count = 0;
                for (int i = 0; i < probe.minutiaCount; ++i) {
                    const int plain = PlainInside(probe.minutiae[i].x, probe.minutiae[i].y, hull, margin);
                    ASSERT_EQ(PointInHull(probe.minutiae[i].x, probe.minutiae[i].y, hull, margin), plain) << l.spread << " m" << margin;
                    count += plain;
                }
                for (int i = 0; i < hull.count; ++i)  // the vertices themselves lie on two edges
                    ASSERT_EQ(PointInHull(hull.x[i], hull.y[i], hull, margin), PlainInside(hull.x[i], hull.y[i], hull, margin));
                ASSERT_EQ(MinutiaeInHull(probe, hull, margin), count);
            }
        }
}

}  // namespace
}  // namespace vz::fp
