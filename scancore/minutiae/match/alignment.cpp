#include "scancore/minutiae/match/alignment.h"

#include <algorithm>
#include <cstdlib>

#include "scancore/minutiae/common/direction.h"

namespace vz::fp {

void AlignPoint(const Alignment& a, int x, int y, int& ox, int& oy) {
    const DirectionTables& t = Tables();
    const int r = WrapDirection(a.rotation);
    const long dx = x - a.cx, dy = y - a.cy;
    ox = a.cx + static_cast<int>((dx * t.cos[r] - dy * t.sin[r] + 8192) >> 14) + a.tx;
    oy = a.cy + static_cast<int>((dx * t.sin[r] + dy * t.cos[r] + 8192) >> 14) + a.ty;
}

void AlignRecord(FeatureRecord& record, const Alignment& a) {
    for (int i = 0; i < std::min<int>(record.minutiaCount, kMaxMinutiae); ++i) {
        MinutiaRecord& m = record.minutiae[i];
        int x, y;
        AlignPoint(a, m.x, m.y, x, y);
        m.x = static_cast<std::int16_t>(std::clamp(x, -2000, 2000));
        m.y = static_cast<std::int16_t>(std::clamp(y, -2000, 2000));
        m.angle = static_cast<std::uint8_t>(WrapDirection(m.angle + a.rotation));
    }
    for (int i = 0; i < std::min<int>(record.singularCount, kMaxSingular); ++i) {
        SingularPoint& p = record.singular[i];
        int x, y;
        AlignPoint(a, p.x, p.y, x, y);
        p.x = static_cast<std::int16_t>(std::clamp(x, -2000, 2000));
        p.y = static_cast<std::int16_t>(std::clamp(y, -2000, 2000));
        if (p.isCore) p.direction = static_cast<std::uint8_t>(WrapDirection(p.direction + a.rotation));
    }
}

void AlignGrid(const FeatureRecord& from, const Alignment& a, std::uint8_t* grid) {
    const int cols = from.gridCols, rows = from.gridRows;
    // Each cell centre goes back through the inverse: undo the move, rotate back about the
    // centre. Along a row the unrounded products grow by a fixed step, so they are summed.
    const DirectionTables& t = Tables();
    const int r = WrapDirection(-a.rotation);
    const long c = t.cos[r], sn = t.sin[r];
    const int turn = WrapOrientation(a.rotation);  // cell orientations are below 120, so one subtraction wraps
    for (int i = 0; i < rows; ++i) {
        const long dy = 16 * i + 8 - a.ty - a.cy;
        long dx = 8 - a.tx - a.cx;
        long nx = dx * c - dy * sn, ny = dx * sn + dy * c;
        for (int j = 0; j < cols; ++j, nx += 16 * c, ny += 16 * sn) {
            const int x = a.cx + static_cast<int>((nx + 8192) >> 14), y = a.cy + static_cast<int>((ny + 8192) >> 14);
            const int sj = x >= 0 ? x / 16 : -1, si = y >= 0 ? y / 16 : -1;
            std::uint8_t v = kNoGridOrientation;
            if (sj >= 0 && si >= 0 && sj < cols && si < rows) {
                const std::uint8_t o = from.grid[si * cols + sj];
                if (o < 120) v = static_cast<std::uint8_t>(o + turn >= 120 ? o + turn - 120 : o + turn);
            }
            grid[i * cols + j] = v;
        }
    }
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

int AgreeingMinutiae(const FeatureRecord& a, const FeatureRecord& b, int distance, int angle, bool strict) {
    auto count = [&](const FeatureRecord& p, const FeatureRecord& q) {
        // q's minutiae in order of x, so that only those within `distance` across are tried.
        const int m = std::min<int>(q.minutiaCount, kMaxMinutiae);
        int order[kMaxMinutiae], xs[kMaxMinutiae];
        for (int j = 0; j < m; ++j) order[j] = j;
        std::sort(order, order + m, [&](int i, int j) { return q.minutiae[i].x < q.minutiae[j].x; });
        for (int k = 0; k < m; ++k) xs[k] = q.minutiae[order[k]].x;
        int n = 0;
        for (int i = 0; i < std::min<int>(p.minutiaCount, kMaxMinutiae); ++i) {
            const MinutiaRecord& mp = p.minutiae[i];
            for (int k = static_cast<int>(std::lower_bound(xs, xs + m, mp.x - distance) - xs); k < m && xs[k] <= mp.x + distance; ++k) {
                const MinutiaRecord& mq = q.minutiae[order[k]];
                const int dx = mp.x - mq.x, dy = mp.y - mq.y;
                if (dx * dx + dy * dy > distance * distance) continue;
                const int d = DirectionDifference(mp.angle, mq.angle);
                if (strict ? d < angle : d <= angle) { ++n; break; }
            }
        }
        return n;
    };
    return std::min(count(a, b), count(b, a));
}

void MeanPosition(const FeatureRecord& r, int& x, int& y) {
    long sx = 0, sy = 0;
    const int n = std::min<int>(r.minutiaCount, kMaxMinutiae);
    for (int i = 0; i < n; ++i) { sx += r.minutiae[i].x; sy += r.minutiae[i].y; }
    x = n ? static_cast<int>(sx / n) : 0;
    y = n ? static_cast<int>(sy / n) : 0;
}

}  // namespace vz::fp
