// Marks pixels whose surroundings are mostly undirected as unreliable (bit 7), except
// near a located singular point, where the field is legitimately confused.
#include "scancore/minutiae/common/window_sum.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

void MarkUnreliable(ConstPixels work, Pixels orientation, Size s, const SingularList& points, int r, int limit) {
    const int full = (2 * r + 1) * (2 * r + 1) / 2;
    SumOverWindows1(
        s.width, s.height, r, WholeImage(s.width, s.height),
        [&](int x, int y) { return work[y * s.width + x] < limit ? 1 : 0; },
        [&](int x, int y, int directed, int) {
            if (directed > full) return;
            for (int k = 0; k < points.count; ++k) {
                const int dx = x - points.x[k], dy = y - points.y[k];
                if (dx * dx + dy * dy < r * r) return;
            }
            orientation[y * s.width + x] |= kUnreliable;
        });
}

}  // namespace vz::fp
