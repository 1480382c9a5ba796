// Orders the minutiae (best quality first, or nearest the singular points first when the
// print has them and is of good quality) and writes at most 50 into the record.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

// Mean difference between the orientation at (x, y) and those up to 10 pixels away in x and y,
// scaled so that 60, a right angle, gives 255. A mean of 15 gives 15 * 255 / 60 = 63.
int OrientationSpreadAt(int x, int y, ConstPixels orientation, Size s) {
    // Bit 7 is masked off here and below. A remainder of 120 or more is no orientation: at the
    // centre it gives 0, and a neighbour with it is not counted.
    const int c = orientation[y * s.width + x] & 127;
    if (c >= 120) return 0;
    const std::uint8_t* const difference = OrientationDifferencesFrom(c);
    long sum = 0, n = 0;
    const int x0 = std::max(x - 10, 0), x1 = std::min(x + 10, s.width - 1);
    for (int yy = std::max(y - 10, 0); yy <= std::min(y + 10, s.height - 1); ++yy) {
        const ConstPixels row = orientation + static_cast<std::size_t>(yy) * s.width;
        int rowSum = 0, rowCount = 0;
        for (int xx = x0; xx <= x1; ++xx) {
            const int o = row[xx] & 127;
            rowSum += difference[o];
            rowCount += o < 120;
        }
        sum += rowSum;
        n += rowCount;
    }
    return n ? static_cast<int>(sum * 255 / (n * 60)) : 0;
}

void RankMinutiae(CandidateList& list, FeatureRecord& record, ConstPixels orientation, Size s) {
    MinutiaCandidate* c = list.items;
    long q = 0;
    for (int i = 0; i < list.count; ++i) q += c[i].quality;
    if (list.count) q /= list.count;
    // An empty list has q = 0 and takes this branch too.
    if (record.singularCount == 0 || q <= 45) {
        std::stable_sort(c, c + list.count, [](const MinutiaCandidate& a, const MinutiaCandidate& b) { return a.quality > b.quality; });
    } else {
        // Nearness is measured to the mean position of the singular points, so record.singular
        // must be filled before this call.
        int cx = 0, cy = 0;
        for (int k = 0; k < record.singularCount; ++k) { cx += record.singular[k].x; cy += record.singular[k].y; }
        cx /= record.singularCount;
        cy /= record.singularCount;
        auto d2 = [&](const MinutiaCandidate& m) { return (m.x - cx) * (m.x - cx) + (m.y - cy) * (m.y - cy); };
        std::stable_sort(c, c + list.count, [&](const MinutiaCandidate& a, const MinutiaCandidate& b) { return d2(a) < d2(b); });
    }
    const int n = std::min(list.count, kMaxMinutiae);
    for (int i = 0; i < n; ++i) {
        MinutiaRecord& m = record.minutiae[i];
        m.x = c[i].x;
        m.y = c[i].y;
        // Directions 0 to 239 fit a byte. A deletion mark of -1 would be stored as 255, so the
        // list must be compacted first.
        m.angle = static_cast<std::uint8_t>(c[i].direction & 0xFF);
        m.orientationSpread = static_cast<std::uint8_t>(OrientationSpreadAt(c[i].x, c[i].y, orientation, s));
        m.quality = c[i].quality;
        m.type = c[i].type;
    }
    record.minutiaCount = static_cast<std::uint8_t>(n);
}

}  // namespace vz::fp
