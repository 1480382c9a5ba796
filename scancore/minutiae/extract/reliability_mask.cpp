// Marks pixels whose surroundings are mostly undirected as unreliable (bit 7), except
// near a located singular point, where the field is legitimately confused.
#include <algorithm>
#include <cmath>
#include <vector>

#include "scancore/imaging/window_sum.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

// Largest m >= 0 with m * m < d, for d > 0.
int RootBelow(int d) {
    int m = static_cast<int>(std::sqrt(static_cast<double>(d)));
    while (m > 0 && m * m >= d) --m;
    while ((m + 1) * (m + 1) < d) ++m;
    return m;
}

}  // namespace

void MarkUnreliable(ConstPixels anisotropy, Pixels orientation, Size s, const SingularList& points, int r, int limit) {
    if (s.width <= 0 || s.height <= 0) return;
    const int w = s.width;
    const int full = (2 * r + 1) * (2 * r + 1) / 2;
    const Region g = WholeImage(w, s.height);
    std::vector<std::int32_t> directed(static_cast<std::size_t>(w));
    std::vector<std::uint8_t> spared(static_cast<std::size_t>(w));
    SumColumnsOverRows<std::uint8_t>(
        s.height, r, 0, s.height - 1, static_cast<std::size_t>(w),
        [&](int y, std::uint8_t* row) {
            const std::uint8_t* in = anisotropy + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) row[x] = in[x] < limit;
        },
        [&](int y, const std::int32_t* columns, int) {
            SumAlongRow(columns, w, r, g, directed.data());
            // The pixels of this row within distance r of a point, as runs.
            std::fill(spared.begin(), spared.end(), 0);
            for (int k = 0; k < points.count; ++k) {
                const long long dy = y - points.y[k], d = static_cast<long long>(r) * r - dy * dy;
                if (d <= 0) continue;
                const int m = RootBelow(static_cast<int>(d));
                const int lo = std::max(points.x[k] - m, 0), hi = std::min(points.x[k] + m, w - 1);
                for (int x = lo; x <= hi; ++x) spared[x] = 1;
            }
            std::uint8_t* const o = orientation + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                o[x] |= static_cast<std::uint8_t>((directed[x] <= full && !spared[x]) ? kUnreliable : 0);
        });
}

}  // namespace vz::fp
