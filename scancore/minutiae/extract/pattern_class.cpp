// Pattern class from ridge traces: two traces leave each core sideways and follow the
// orientation field; where they end, and whether they loop back or turn sharply, decide
// the class (0..10, 10 when there is no core).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

constexpr int kTracePoints = 96;

enum class Record { None, Loop, Turn, Sharp };

struct Trace {
    std::vector<int> x, y;
    Record record = Record::None;
    int length() const { return static_cast<int>(x.size()); }
};

struct Pt {
    int x, y;
};

int Sq(int v) { return v * v; }
int SquaredDistance(int x0, int y0, int x1, int y1) { return Sq(x0 - x1) + Sq(y0 - y1); }

// Unit vector of a direction in 1/16384: direction 0 points to -x.
int DirCos(int d) { return -Tables().cos[WrapDirection(d)]; }
int DirSin(int d) { return -Tables().sin[WrapDirection(d)]; }

// Of the two directions along orientation o, the one nearer `heading`.
int AlongOrientation(int o, int heading) {
    // An orientation of 0 to 119 is a line without a sense. For o = 100 and heading 230 the
    // choices are 220, 10 away, and 100, 110 away, so 220 is taken.
    const int a = WrapDirection(o + 120), b = o;
    return DirectionDifference(a, heading) <= DirectionDifference(b, heading) ? a : b;
}

// Whether the trace has been at pixel (x, y) before.
bool Visited(const Trace& t, int x, int y) {
    for (int i = 0; i < t.length(); ++i)
        if (t.x[i] == x && t.y[i] == y) return true;
    return false;
}

// Walks the orientation field in steps of about one pixel, in units of 1/64 pixel, and stores the
// pixel reached at each step. `first` only chooses which angles count as a Turn.
Trace RunTrace(Pt core, int coreDirection, int startX, int startY, int heading, bool first,
               ConstPixels orientation, Size s) {
    Trace t;
    t.x.reserve(kTracePoints);
    t.y.reserve(kTracePoints);
    long fx = static_cast<long>(startX) * 64 + 32, fy = static_cast<long>(startY) * 64 + 32;
    int lastPixel = -1, previousOrientation = -1;
    bool wentOut = false;
    for (;;) {
        const int px = static_cast<int>(fx >> 6), py = static_cast<int>(fy >> 6);
        if (px < 0 || py < 0 || px >= s.width || py >= s.height) break;
        const int pixel = py * s.width + px;
        const std::uint8_t ov = orientation[pixel];
        if (!Reliable(ov)) break;
        // A diagonal step moves about 45 of a pixel's 64 units each way, so two steps in a row may
        // share a pixel. That is no return, but it does add an entry.
        if (pixel != lastPixel && Visited(t, px, py)) break;  // the trace came back onto itself
        lastPixel = pixel;
        t.x.push_back(px);
        t.y.push_back(py);
        const int n = t.length();
        const int o = ov & 127;
        // Loop: the trace got well past the core on its open side and came back round.
        const int toCore = DirectionBetween(px, py, core.x, core.y);
        // More than 25 pixels away on the open side counts as out; nearer than 20, or swung round
        // by 111 or more, counts as back. The band between keeps a trace at the rim from counting
        // as returned.
        const int distance2 = SquaredDistance(px, py, core.x, core.y);
        if (distance2 > 625 && DirectionDifference(toCore, coreDirection) <= 60) wentOut = true;
        else if (wentOut && (distance2 < 400 || DirectionDifference(toCore, coreDirection) >= 111)) {
            t.record = Record::Loop;
            if (n >= 11) {
                // Judged from three steps before the stop. With coreDirection 200 and back 90, rel
                // is 130: a Turn for the first trace, but still a Loop for the second.
                const int back = DirectionBetween(t.x[n - 4], t.y[n - 4], core.x, core.y);
                const int rel = WrapDirection(back - coreDirection);
                if (first ? (rel >= 120 && rel <= 179) : (rel >= 61 && rel <= 119)) t.record = Record::Turn;
            }
            break;
        }
        if (n > 21 && previousOrientation >= 0 && OrientationDifference(previousOrientation, o) >= 46) {
            t.record = Record::Sharp;
            break;
        }
        if (n > 11) {
            const int chord = DirectionBetween(t.x[n - 9], t.y[n - 9], px, py);
            const int diff = DirectionDifference(chord, AlongOrientation(o, chord));
            if (diff >= 46 && diff <= 74) {
                t.record = Record::Sharp;
                break;
            }
        }
        if (n >= kTracePoints) break;
        previousOrientation = o;
        // Keeps the sense of travel when the orientation wraps from 119 to 0: heading 118 and o =
        // 1 give 121, not 1.
        heading = AlongOrientation(o, heading);
        fx += DirCos(heading) >> 8;
        fy += DirSin(heading) >> 8;
    }
    return t;
}

// Gives 1 or -1 when the points from `from` on lie strictly on one side of the line through a and
// b. A point on the line, a mix or no points gives 0.
int SideOfLineCount(Pt a, Pt b, const Trace& t, int from) {
    int pos = 0, neg = 0;
    for (int i = from; i < t.length(); ++i) {
        const long c = long(b.x - a.x) * (t.y[i] - a.y) - long(b.y - a.y) * (t.x[i] - a.x);
        if (c > 0) ++pos;
        else if (c < 0) ++neg;
        else return 0;
    }
    if (pos && !neg) return 1;
    if (neg && !pos) return -1;
    return 0;
}

int TraceCrossesTest(Pt core, Pt delta, const Trace& t0, const Trace& t1) {
    const int dDelta = SquaredDistance(core.x, core.y, delta.x, delta.y);
    const int e0 = t0.length() ? SquaredDistance(core.x, core.y, t0.x.back(), t0.y.back()) : 0;
    const int e1 = t1.length() ? SquaredDistance(core.x, core.y, t1.x.back(), t1.y.back()) : 0;
    // Asks whether both traces ended farther from the core than the delta and passed it on
    // opposite sides. An empty trace has a reach of 0 and fails here. The first ten points, near
    // the shared start, are left out.
    if (dDelta < std::min(e0, e1) && t0.length() > 20 && t1.length() > 20) {
        const int s0 = SideOfLineCount(core, delta, t0, 10), s1 = SideOfLineCount(core, delta, t1, 10);
        if (s0 * s1 < 0) return 1;
    }
    for (const Trace* t : {&t0, &t1})
        for (int i = 0; i < t->length(); ++i)
            if (SquaredDistance(t->x[i], t->y[i], delta.x, delta.y) < 215) return 1;
    return 0;
}

// Where each trace crosses the perpendicular bisector of the two cores.
int TraceSideTest(Pt c0, Pt c1, const Trace* traces) {
    // Entries 0 and 1 belong to c0, 2 and 3 to c1. pos[k] is the signed distance from the midpoint
    // to where trace k first comes near the bisector. The result is 0 when the traces of the two
    // cores lie apart there or meet, otherwise 1.
    const int mx = (c0.x + c1.x) / 2, my = (c0.y + c1.y) / 2;
    const int d = IntSqrt(SquaredDistance(c0.x, c0.y, c1.x, c1.y));
    if (d == 0) return 1;
    const int positive = WrapDirection(DirectionBetween(c1.x, c1.y, c0.x, c0.y) + 60);
    bool has[4] = {};
    int pos[4] = {};
    for (int k = 0; k < 4; ++k) {
        const Trace& t = traces[k];
        int best = -1, bestDist = 1 << 30;
        for (int i = 0; i < t.length(); ++i) {
            // distance from the bisector = projection onto the core-to-core axis
            const long cross = long(t.x[i] - mx) * (c0.x - c1.x) + long(t.y[i] - my) * (c0.y - c1.y);
            // For cores at (100, 100) and (160, 100) and a trace point (135, 140), cross is -300
            // and d is 60, so the point is 5 pixels off the bisector.
            const int dist = static_cast<int>(std::labs(cross) / d);
            if (dist > 10) continue;
            // Only the first approach counts: a nearer point at most three entries after the best
            // replaces it, a later pass is ignored.
            if (best >= 0 && (dist >= bestDist || i > best + 3)) {
                if (i > best + 3) break;
                continue;
            }
            best = i;
            bestDist = dist;
            int along = IntSqrt(SquaredDistance(t.x[i], t.y[i], mx, my));
            if (DirectionDifference(DirectionBetween(t.x[i], t.y[i], mx, my), positive) > 60) along = -along;
            pos[k] = along;
            has[k] = true;
            if (dist == 0) break;
        }
    }
    const bool all = has[0] && has[1] && has[2] && has[3];
    if (all && (std::max(pos[2], pos[3]) < std::min(pos[0], pos[1]) || std::max(pos[0], pos[1]) < std::min(pos[2], pos[3])))
        return 0;
    // Tolerance for two traces meeting: 10 pixels, or with all four known a part of the smaller
    // spread. A spread of 60 allows 30 for cores more than 80 pixels apart, then 20 for the tests
    // below.
    int l = 10;
    if (all) {
        l = std::min(std::abs(pos[0] - pos[1]), std::abs(pos[2] - pos[3]));
        if (d > 80 && (std::abs(pos[0] - pos[2]) < l / 2 || std::abs(pos[1] - pos[3]) < l / 2)) return 0;
        l /= 3;
    }
    if (has[0] && has[2] && std::abs(pos[0] - pos[2]) < l) return 0;
    if (has[1] && has[3] && std::abs(pos[1] - pos[3]) < l) return 0;
    return 1;
}

// Both traces must have points, and the core must come first in points, so that entry ncores is
// the delta. The angles a0, a1 and c are all taken toward the core and can be compared directly.
int ClassOneCoreLongTraces(Pt core, int c, const Trace& t0, const Trace& t1, const SingularList& points, int ncores) {
    const int ndeltas = points.count - ncores;
    if (ndeltas >= 2) return 0;
    const Pt e0{t0.x.back(), t0.y.back()}, e1{t1.x.back(), t1.y.back()};
    const int a0 = DirectionBetween(e0.x, e0.y, core.x, core.y), a1 = DirectionBetween(e1.x, e1.y, core.x, core.y);
    const int d0 = IntSqrt(SquaredDistance(core.x, core.y, e0.x, e0.y));
    const int d1 = IntSqrt(SquaredDistance(core.x, core.y, e1.x, e1.y));
    const int s = SquaredDistance(e0.x, e0.y, e1.x, e1.y);
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    // The ends spread to both sides of the core direction: with c = 60, a0 = 25 and a1 = 95 they
    // lie 35 to each side and 70 apart, which gives 7.
    if (t0.length() >= 21 && t1.length() >= 21 && s > 80 && DirectionDifference(a0, a1) >= 51 &&
        in(WrapDirection(c - a0), 21, 59) && in(WrapDirection(a1 - c), 21, 59))
        return 7;
    bool left = false, right = false;
    Pt delta{0, 0};
    if (ndeltas == 1) {
        delta = {points.x[ncores], points.y[ncores]};
        const int fromDelta = DirectionBetween(delta.x, delta.y, core.x, core.y);
        const int t = DirectionDifference(fromDelta, c);
        if (t < 81) {
            if (t < 10) return 7;
            if (SquaredDistance(delta.x, delta.y, core.x, core.y) >= 210 * 210) return 0;
            if (TraceCrossesTest(core, delta, t0, t1)) return 7;
            const int rel = WrapDirection(fromDelta - c);
            if (rel < 110) left = true;
            else if (rel >= 130) right = true;
        } else if (std::max(d0, d1) < 120) {
            return 0;
        }
    }
    if (d0 < 50 || d1 < 50) return 8;
    // Skips the first ten points because the traces share their start. The first place nearer than
    // 15 pixels to t1 decides: with ends 90 and 100 pixels from the core, it gives 0 if it is less
    // than 70 from the core.
    for (int i = 10; i < t0.length(); ++i) {
        bool close = false;
        for (int j = 0; j < t1.length() && !close; ++j) close = SquaredDistance(t0.x[i], t0.y[i], t1.x[j], t1.y[j]) < 225;
        if (close) {
            if (IntSqrt(SquaredDistance(t0.x[i], t0.y[i], core.x, core.y)) < std::min(d0, d1) - 20) return 0;
            break;
        }
    }
    const int v = std::max(d0, d1);
    if (v < 100 && s < 16) return 8;
    // The tolerance shrinks as the traces reach farther: 10 at 50 pixels, 8 at 100, 5 at 200.
    const int limit = std::clamp(5 + (200 - v) / 30, 5, 10);
    const int w = WrapDirection(a0 - a1);
    if (limit < w && w < 120) return 0;
    if (v < 100 && DirectionDifference(a0, a1) < limit / 2) return 8;
    // Positive when the core and the delta are seen from e at less than a right angle. Without a
    // delta it would use (0, 0), so ndeltas is tested first.
    auto dot = [&](Pt e) { return long(delta.x - e.x) * (core.x - e.x) + long(delta.y - e.y) * (core.y - e.y); };
    if (!right) {
        // Below 120, the end of t0 has swung to the side of t1. With c = 60, a0 = 70 and a1 = 80
        // the second trace is 20 off, which gives 4.
        const int r0 = WrapDirection(a0 - c);
        if (r0 < 120) {
            if (r0 >= 11 && DirectionDifference(c, a1) >= 71) return 2;
            if (DirectionDifference(c, a1) < 4) return 0;
            if (DirectionDifference(c, a1) >= 15 || d1 >= 81) return 4;
            return 8;
        }
        if (left) return (ndeltas == 1 && dot(e0) >= 1 && dot(e1) >= 1) ? 4 : 8;
    }
    // Mirror of the block above with the traces swapped, giving 5 in place of 4. It is reached
    // with the delta on the right, or when r0 was 120 or more and no delta was on the left.
    const int r1 = WrapDirection(c - a1);
    if (r1 < 120) {
        if (r1 >= 11 && DirectionDifference(c, a0) >= 71) return 2;
        if (DirectionDifference(a0, c) < 4) return 0;
        if (DirectionDifference(a0, c) >= 15 || d0 >= 81) return 5;
        return 8;
    }
    if (!right) return 8;
    return (ndeltas == 1 && dot(e0) >= 1 && dot(e1) >= 1) ? 5 : 8;
}

}  // namespace

// The cores must come first in points. Besides returning the class, this stores the trace ends in
// the record and may replace the directions of the traced cores in points.
int ClassifyPattern(FeatureRecord& record, SingularList& points, ConstPixels orientation, Size s) {
    std::fill(std::begin(record.traceEnds), std::end(record.traceEnds), 0);
    int ncores = 0;
    while (ncores < points.count && points.type[ncores] == 1) ++ncores;
    if (points.count == 0 || ncores == 0) return kClassNoCore;
    if (ncores >= 2 && SquaredDistance(points.x[0], points.y[0], points.x[1], points.y[1]) < 2500) return 1;
    ncores = std::min(ncores, 2);
    const bool nearDelta = ncores == 1 && points.count - ncores == 1 &&
                           SquaredDistance(points.x[0], points.y[0], points.x[1], points.y[1]) < 2500;
    Trace traces[4];
    for (int k = 0; k < ncores; ++k) {
        const Pt core{points.x[k], points.y[k]};
        const int c = points.direction[k];
        // Both traces start at one pixel, 4 pixels from the core along its direction, or 8 when a
        // delta is nearer than 50 pixels.
        const int back = nearDelta ? 8 : 4;
        const int sx = core.x + ((back * DirCos(c)) >> 14), sy = core.y + ((back * DirSin(c)) >> 14);
        traces[2 * k] = RunTrace(core, c, sx, sy, WrapDirection(c - 60), true, orientation, s);
        traces[2 * k + 1] = RunTrace(core, c, sx, sy, WrapDirection(c + 60), false, orientation, s);
        const Trace& t0 = traces[2 * k];
        const Trace& t1 = traces[2 * k + 1];
        const int shorter = std::min(t0.length(), t1.length());
        if (shorter >= 15) {
            // The midpoint of the two traces at the same step, the 31st at most, gives the core's
            // new direction. It is set after both traces ran with the old one, and the class tests
            // below use the new one.
            const int i = std::min(shorter, 31) - 1;
            const int mx = (t0.x[i] + t1.x[i]) / 2, my = (t0.y[i] + t1.y[i]) / 2;
            if (mx != core.x || my != core.y) points.direction[k] = static_cast<std::int16_t>(DirectionBetween(mx, my, core.x, core.y));
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (!traces[k].length()) continue;
        record.traceEnds[k] = static_cast<std::int16_t>(std::clamp(traces[k].x.back(), 0, 511));
        record.traceEnds[4 + k] = static_cast<std::int16_t>(std::clamp(traces[k].y.back(), 0, 511));
    }
    if (ncores == 2) {
        for (const Trace& t : traces)
            if (t.length() < 10) return 3;
        const Pt c0{points.x[0], points.y[0]}, c1{points.x[1], points.y[1]};
        const int line = DirectionBetween(c1.x, c1.y, c0.x, c0.y);
        const int agree = (OrientationDifference(points.direction[0] % 120, line % 120) +
                           OrientationDifference(points.direction[1] % 120, line % 120)) / 2;
        if (agree <= 17) return TraceSideTest(c0, c1, traces) ? 0 : 2;
        return 2;
    }
    const Trace& t0 = traces[0];
    const Trace& t1 = traces[1];
    const Pt core{points.x[0], points.y[0]};
    const bool recorded0 = t0.record == Record::Loop || t0.record == Record::Turn;
    const bool recorded1 = t1.record == Record::Loop || t1.record == Record::Turn;
    const bool loop = t0.record == Record::Loop || t1.record == Record::Loop;
    const bool turn = t0.record == Record::Turn || t1.record == Record::Turn;
    if (t0.length() < 40 || t1.length() < 40) {
        if (t0.length() < 40 && t1.length() < 40) return 3;
        if (!recorded0 && !recorded1) return 8;
        return loop ? 0 : turn ? 1 : 3;
    }
    if (loop || turn) {
        bool within = true;
        for (const Trace* t : {&t0, &t1})
            for (int i = 0; i < t->length(); ++i) within = within && SquaredDistance(t->x[i], t->y[i], core.x, core.y) <= 2500;
        if (within) return 1;
        if (loop) return 0;
        if (t0.record == Record::Sharp || t1.record == Record::Sharp) return 3;
        return 2;
    }
    // Here both traces have at least 40 points, so their ends exist, and neither was recorded as
    // coming back to the core.
    return ClassOneCoreLongTraces(core, points.direction[0], t0, t1, points, std::min(ncores, 1));
}

}  // namespace vz::fp
