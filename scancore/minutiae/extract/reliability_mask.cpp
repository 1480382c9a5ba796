// Marks pixels whose surroundings are mostly undirected as unreliable (bit 7), except
// near a located singular point, where the field is legitimately confused.
#include <vector>

#include "scancore/minutiae/common/window_sum.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

void MarkUnreliable(ConstPixels work, Pixels orientation, Size s, const SingularList& points, int r, int limit) {
    if (s.width <= 0 || s.height <= 0) return;
    const int full = (2 * r + 1) * (2 * r + 1) / 2;
    const Region g = WholeImage(s.width, s.height);
    std::vector<std::int32_t> directed(static_cast<std::size_t>(s.width));
    SumColumnsOverRows<std::uint8_t>(
        s.height, r, 0, s.height - 1, static_cast<std::size_t>(s.width),
        [&](int y, std::uint8_t* row) {
            const std::uint8_t* in = work + static_cast<std::size_t>(y) * s.width;
            for (int x = 0; x < s.width; ++x) row[x] = in[x] < limit;
        },
        [&](int y, const std::int32_t* columns, int) {
            SumAlongRow(columns, s.width, r, g, directed.data());
            std::uint8_t* const o = orientation + static_cast<std::size_t>(y) * s.width;
            for (int x = 0; x < s.width; ++x) {
                if (directed[x] > full) continue;
                bool near = false;
                for (int k = 0; k < points.count && !near; ++k) {
                    const int dx = x - points.x[k], dy = y - points.y[k];
                    near = dx * dx + dy * dy < r * r;
                }
                if (!near) o[x] |= kUnreliable;
            }
        });
}

}  // namespace vz::fp
