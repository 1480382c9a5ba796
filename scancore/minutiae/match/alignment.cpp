#include "scancore/minutiae/match/alignment.h"

#include <algorithm>
#include <cstdlib>

#include "scancore/imaging/direction.h"

namespace vz::fp {

namespace {

// An alignment's rotation with its table values looked up once for many points.
struct Turn {
    long c, s;
    explicit Turn(int rotation) {
        const DirectionTables& t = Tables();
        const int r = WrapDirection(rotation);
        c = t.cos[r];
        s = t.sin[r];
    }
};

void Move(const Alignment& a, const Turn& t, int x, int y, int& ox, int& oy) {
    const long dx = x - a.cx, dy = y - a.cy;
    ox = a.cx + static_cast<int>((dx * t.c - dy * t.s + 8192) >> 14) + a.tx;
    oy = a.cy + static_cast<int>((dx * t.s + dy * t.c + 8192) >> 14) + a.ty;
}

// Each cell centre of the aligned grid goes back through the inverse: undo the move, rotate
// back about the centre. Along a row the unrounded products grow by a fixed step, so they
// are summed. The rounding and the centre are folded into the sums, so that one shift gives
// the source cell: (v + 8192 + cx * 16384) >> 18 is (cx + ((v + 8192) >> 14)) / 16, and a
// position left of 0 still lands on a negative cell.
struct InverseWalk {
    long x, y;          // the current cell's source position, folded as above
    long stepX, stepY;  // from one cell to the next in a row
    int turn;           // added to a source orientation (below 120), one subtraction wraps it
    InverseWalk(const Alignment& a, const Turn& back) : stepX(16 * back.c), stepY(16 * back.s), turn(WrapOrientation(a.rotation)) {}
    void StartRow(const Alignment& a, const Turn& back, int i) {
        const long dy = 16 * i + 8 - a.ty - a.cy;
        const long dx = 8 - a.tx - a.cx;
        x = dx * back.c - dy * back.s + 8192 + a.cx * 16384L;
        y = dx * back.s + dy * back.c + 8192 + a.cy * 16384L;
    }
    // The source cell's turned orientation, or kNoGridOrientation; without a branch, as
    // whether a cell falls inside is hard to predict along a turned row.
    std::uint8_t Source(const FeatureRecord& from) const {
        const long sj = x >> 18, si = y >> 18;
        const bool inside = static_cast<unsigned long>(sj) < from.gridCols && static_cast<unsigned long>(si) < from.gridRows;
        const int o = from.grid[inside ? si * from.gridCols + sj : 0];
        const int turned = o + turn >= 120 ? o + turn - 120 : o + turn;
        return static_cast<std::uint8_t>(inside && o < 120 ? turned : kNoGridOrientation);
    }
    void Next() {
        x += stepX;
        y += stepY;
    }
};

// A cell pair's share of GridSimilarity, both orientations below 120.
int CellAgreement(int a, int b, int tolerance) {
    int f = a > b ? a - b : b - a;  // below 120: no reduction needed before folding
    if (f > 60) f = 120 - f;
    if (f < 5) f = 0;
    else if (f > tolerance) f = 60;
    return 60 - f;
}

constexpr int kXBins = 32;  // a few minutiae a bin: few steps to a window's start, a short count to sum

// Minutiae of either record with a partner in the other, for two angle limits at once
// (bit 0 of a mark for `looseLimit`, bit 1 for `strictLimit`). Agreement is symmetric,
// so each couple found marks a minutia on both sides; which partner is found first does
// not matter, only whether there is one.
Agreement CountAgreeing(const FeatureRecord& a, const FeatureRecord& b, int distance, int looseLimit, int strictLimit) {
    Agreement out;
    const int na = std::min<int>(a.minutiaCount, kMaxMinutiae), nb = std::min<int>(b.minutiaCount, kMaxMinutiae);
    if (na == 0 || nb == 0 || distance < 0) return out;
    // b's minutiae in order of x: a counting sort on bins of x, then an insertion sort that
    // only ever moves entries within their bin.
    int minX = b.minutiae[0].x, maxX = minX;
    for (int j = 1; j < nb; ++j) {
        minX = std::min<int>(minX, b.minutiae[j].x);
        maxX = std::max<int>(maxX, b.minutiae[j].x);
    }
    int shift = 0;
    while (((maxX - minX) >> shift) >= kXBins) ++shift;
    const int bins = ((maxX - minX) >> shift) + 1;
    std::uint8_t start[kXBins + 1] = {}, binOf[kMaxMinutiae];
    for (int j = 0; j < nb; ++j) {
        binOf[j] = static_cast<std::uint8_t>((b.minutiae[j].x - minX) >> shift);
        ++start[binOf[j] + 1];
    }
    for (int k = 0; k < bins; ++k) start[k + 1] = static_cast<std::uint8_t>(start[k + 1] + start[k]);
    std::uint8_t fill[kXBins];
    std::copy(start, start + bins, fill);
    int xs[kMaxMinutiae], ys[kMaxMinutiae], angles[kMaxMinutiae];
    for (int j = 0; j < nb; ++j) {
        const int k = fill[binOf[j]]++;
        xs[k] = b.minutiae[j].x;
        ys[k] = b.minutiae[j].y;
        angles[k] = b.minutiae[j].angle;
    }
    for (int k = 1; k < nb; ++k) {
        const int x = xs[k], y = ys[k], angle = angles[k];
        int i = k;
        for (; i > 0 && xs[i - 1] > x; --i) {
            xs[i] = xs[i - 1];
            ys[i] = ys[i - 1];
            angles[i] = angles[i - 1];
        }
        xs[i] = x;
        ys[i] = y;
        angles[i] = angle;
    }
    const long d2 = static_cast<long>(distance) * distance;
    std::uint8_t markB[kMaxMinutiae] = {};
    int looseA = 0, strictA = 0;
    for (int i = 0; i < na; ++i) {
        const MinutiaRecord& m = a.minutiae[i];
        const long lowX = static_cast<long>(m.x) - distance, highX = static_cast<long>(m.x) + distance;
        const long first = (lowX - minX) >> shift;
        if (first >= bins) continue;
        int k = first < 0 ? 0 : start[first];
        while (k < nb && xs[k] < lowX) ++k;
        // Each candidate in the window is tested without a branch: whether one is near is
        // anyone's guess.
        int mark = 0;
        for (; k < nb && xs[k] <= highX; ++k) {
            const long dx = m.x - xs[k], dy = m.y - ys[k];
            int d = m.angle > angles[k] ? m.angle - angles[k] : angles[k] - m.angle;  // DirectionDifference of 0..255
            d = d >= kTurn ? d - kTurn : d;
            d = d > kHalfTurn ? kTurn - d : d;
            const int hit = dx * dx + dy * dy > d2 ? 0 : (d <= looseLimit ? 1 : 0) | (d <= strictLimit ? 2 : 0);
            mark |= hit;
            markB[k] = static_cast<std::uint8_t>(markB[k] | hit);
        }
        looseA += mark & 1;
        strictA += mark >> 1;
    }
    int looseB = 0, strictB = 0;
    for (int k = 0; k < nb; ++k) {
        looseB += markB[k] & 1;
        strictB += markB[k] >> 1;
    }
    out.loose = std::min(looseA, looseB);
    out.strict = std::min(strictA, strictB);
    return out;
}

// d < angle as d <= limit, for the direction differences 0..120 that occur.
int StrictLimit(int angle) { return angle > 0 ? angle - 1 : -1; }

}  // namespace

void AlignPoint(const Alignment& a, int x, int y, int& ox, int& oy) { Move(a, Turn(a.rotation), x, y, ox, oy); }

void AlignRecord(FeatureRecord& record, const Alignment& a) {
    const Turn t(a.rotation);
    const int rotation = WrapDirection(a.rotation);
    for (int i = 0; i < std::min<int>(record.minutiaCount, kMaxMinutiae); ++i) {
        MinutiaRecord& m = record.minutiae[i];
        int x, y;
        Move(a, t, m.x, m.y, x, y);
        m.x = static_cast<std::int16_t>(std::clamp(x, -2000, 2000));
        m.y = static_cast<std::int16_t>(std::clamp(y, -2000, 2000));
        const int angle = m.angle + rotation;  // below 2 * 240 + 15
        m.angle = static_cast<std::uint8_t>(angle >= 2 * kTurn ? angle - 2 * kTurn : angle >= kTurn ? angle - kTurn : angle);
    }
    for (int i = 0; i < std::min<int>(record.singularCount, kMaxSingular); ++i) {
        SingularPoint& p = record.singular[i];
        int x, y;
        Move(a, t, p.x, p.y, x, y);
        p.x = static_cast<std::int16_t>(std::clamp(x, -2000, 2000));
        p.y = static_cast<std::int16_t>(std::clamp(y, -2000, 2000));
        if (p.isCore) p.direction = static_cast<std::uint8_t>(WrapDirection(p.direction + rotation));
    }
}

void AlignGrid(const FeatureRecord& from, const Alignment& a, std::uint8_t* grid) {
    const int cols = from.gridCols, rows = from.gridRows;
    const Turn back(-a.rotation);
    InverseWalk walk(a, back);
    for (int i = 0; i < rows; ++i) {
        walk.StartRow(a, back, i);
        for (int j = 0; j < cols; ++j, walk.Next()) grid[i * cols + j] = walk.Source(from);
    }
}

void ListOrientedCells(const std::uint8_t* grid, int cols, int rows, OrientedCells& cells) {
    cells.cols = cols;
    cells.rows = rows;
    cells.count = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols && i * cols + j < kGridCells; ++j) {
            if (grid[i * cols + j] >= 120) continue;
            cells.row[cells.count] = static_cast<std::uint8_t>(i);
            cells.col[cells.count] = static_cast<std::uint8_t>(j);
            cells.value[cells.count] = grid[i * cols + j];
            ++cells.count;
        }
}

int AlignedGridSimilarity(const FeatureRecord& from, const Alignment& a, const OrientedCells& to, int tolerance,
                          int divisor, int atLeast) {
    const Turn back(-a.rotation);
    InverseWalk walk(a, back);
    // A cell's source position is its row's start plus its column's steps: the same sums.
    long rowX[256], rowY[256], colX[256], colY[256];
    for (int i = 0; i < to.rows; ++i) {
        walk.StartRow(a, back, i);
        rowX[i] = walk.x;
        rowY[i] = walk.y;
    }
    for (int j = 0; j < to.cols; ++j) {
        colX[j] = j * walk.stepX;
        colY[j] = j * walk.stepY;
    }
    // A cell's share by its folded difference 0..60, and 0 at 61 for a cell without a source.
    int share[62];
    for (int f = 0; f <= 60; ++f) share[f] = CellAgreement(0, f, tolerance);
    share[61] = 0;
    long sum = 0;
    int n = 0;
    for (int begin = 0; begin < to.count; begin += 64) {
        const int end = std::min(to.count, begin + 64);
        for (int k = begin; k < end; ++k) {
            walk.x = rowX[to.row[k]] + colX[to.col[k]];
            walk.y = rowY[to.row[k]] + colY[to.col[k]];
            const int o = walk.Source(from), b = to.value[k];
            const int valid = o < 120;
            const int d = std::abs(o - b);
            const int f = std::min(d, 120 - d);  // in 0..60 when o is below 120
            sum += share[valid ? f : 61];
            n += valid;
        }
        // Even with full agreement in every cell left, the mean share could not reach atLeast.
        const long rest = to.count - end;
        if ((sum + 60 * rest) * 100 < atLeast * 60L * (n + rest)) return 0;
    }
    if (n == 0 || divisor * n < to.cols * to.rows) return 0;
    return static_cast<int>(sum * 100 / (60L * n));
}

Alignment Compose(const Alignment& first, const Alignment& second) {
    // As a rotation about the origin: the translation absorbs both centres.
    Alignment out;
    out.rotation = WrapDirection(first.rotation + second.rotation);
    int fx, fy;
    AlignPoint(first, 0, 0, fx, fy);
    AlignPoint(second, fx, fy, out.tx, out.ty);
    return out;
}

int GridSimilarity(const std::uint8_t* a, const std::uint8_t* b, int cells, int tolerance, int divisor) {
    // In bytes and without a branch a cell, so that the loop runs over whole vectors; a
    // chunk's sum of shares (at most 60 a cell) fits 16 bits.
    const std::uint8_t limit = static_cast<std::uint8_t>(std::clamp(tolerance, 0, 255));
    long sum = 0;
    int n = 0;
    for (int from = 0; from < cells; from += 1024) {
        const int to = std::min(cells, from + 1024);
        std::uint16_t chunk = 0, counted = 0;
        for (int i = from; i < to; ++i) {
            const std::uint8_t x = a[i], y = b[i];
            const std::uint8_t both = (x < 120) & (y < 120);
            std::uint8_t f = x > y ? x - y : y - x;
            f = f > 60 ? 120 - f : f;
            f = f < 5 ? 0 : f > limit ? 60 : f;
            chunk += both ? 60 - f : 0;
            counted += both;
        }
        sum += chunk;
        n += counted;
    }
    if (n == 0 || divisor * n < cells) return 0;
    return static_cast<int>(sum * 100 / (60L * n));
}

int AgreeingMinutiae(const FeatureRecord& a, const FeatureRecord& b, int distance, int angle, bool strict) {
    const Agreement both = CountAgreeing(a, b, distance, angle, StrictLimit(angle));
    return strict ? both.strict : both.loose;
}

Agreement AgreeingMinutiaeBoth(const FeatureRecord& a, const FeatureRecord& b, int distance, int angle) {
    return CountAgreeing(a, b, distance, angle, StrictLimit(angle));
}

void MeanPosition(const FeatureRecord& r, int& x, int& y) {
    long sx = 0, sy = 0;
    const int n = std::min<int>(r.minutiaCount, kMaxMinutiae);
    for (int i = 0; i < n; ++i) { sx += r.minutiae[i].x; sy += r.minutiae[i].y; }
    x = n ? static_cast<int>(sx / n) : 0;
    y = n ? static_cast<int>(sy / n) : 0;
}

}  // namespace vz::fp
