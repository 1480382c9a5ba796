// Block-level singular-point candidates: the Poincare index of the block orientation
// field on the 8-ring and the 12-ring around each block.
#include <algorithm>

#include "scancore/imaging/winding.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

int PoincareIndex(const int* values, int n) {
    const WindingRule rule{120, -1, true, HalfStep::Undefined};
    const auto sum = WindingSum(values, n, rule);
    return sum ? *sum / 120 : 0;
}

void BlockSingularCandidates(SingularList& candidates, ConstPixels blockOrientation, Size s) {
    candidates.count = 0;
    const int cols = s.cols(), rows = s.rows();
    // Both rings run clockwise on screen, so a loop winds positive.
    static constexpr int kRing8[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    static constexpr int kRing12[12][2] = {{-2, -1}, {-2, 0}, {-2, 1}, {-1, 2}, {0, 2}, {1, 2},
                                           {2, 1},   {2, 0},  {2, -1}, {1, -2}, {0, -2}, {-1, -2}};
    for (int row = 2; row <= rows - 3; ++row) {
        for (int col = 2; col <= cols - 3; ++col) {
            int v8[8], v12[12];
            bool ok = true;
            for (int i = 0; i < 8 && ok; ++i) {
                v8[i] = blockOrientation[(row + kRing8[i][0]) * cols + col + kRing8[i][1]];
                ok = v8[i] != 255;
            }
            for (int i = 0; i < 12 && ok; ++i) {
                v12[i] = blockOrientation[(row + kRing12[i][0]) * cols + col + kRing12[i][1]];
                ok = v12[i] != 255;
            }
            if (!ok) continue;
            // Unmasked blocks may still be flat (127): such a ring has no defined index.
            for (int i = 0; i < 8 && ok; ++i) ok = v8[i] < 120;
            for (int i = 0; i < 12 && ok; ++i) ok = v12[i] < 120;
            if (!ok) continue;
            // Within less than a half turn no step of the outer ring wraps: its index is 0.
            if (*std::max_element(v12, v12 + 12) - *std::min_element(v12, v12 + 12) < 60) continue;
            const int g = PoincareIndex(v8, 8), h = PoincareIndex(v12, 12);
            if (h != 0 && (g == h || g * h > 0)) {
                if (candidates.count >= kMaxSingularList) return;
                const int k = candidates.count++;
                candidates.x[k] = static_cast<std::int16_t>(col);
                candidates.y[k] = static_cast<std::int16_t>(row);
                candidates.direction[k] = -1;
                candidates.type[k] = static_cast<std::int16_t>(h);
                candidates.score[k] = 0;
            }
        }
    }
}

}  // namespace vz::fp
