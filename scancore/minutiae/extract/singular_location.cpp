// Pixel positions of the block-level singular-point candidates: clusters of candidate
// blocks, each refined to the pixel where the orientation field disagrees most.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

// Turns clusters of 16 x 16 pixel candidate blocks into single pixel positions.
// LocateSingularPoints groups touching candidates, drops groups of mixed type, then searches the
// group's blocks and a window around the best pixel for the highest OrientationDisagreement. That
// score sums the differences between a pixel's orientation and those of the 5 x 5 pixels around
// it. It is 0 within two pixels of the image edge, where the window would not fit, and where the
// low seven bits are 120 or more.
int OrientationDisagreement(int x, int y, ConstPixels orientation, Size s) {
    if (x <= 1 || x >= s.width - 2 || y <= 1 || y >= s.height - 2) return 0;
    const int c = orientation[y * s.width + x] & 127;
    if (c >= 120) return 0;
    const std::uint8_t* const difference = OrientationDifferencesFrom(c);
    int sum = 0;
    for (int yy = y - 2; yy <= y + 2; ++yy) {
        const ConstPixels row = orientation + static_cast<std::size_t>(yy) * s.width + x;
        sum += difference[row[-2] & 127] + difference[row[-1] & 127] + difference[row[0] & 127] +
               difference[row[1] & 127] + difference[row[2] & 127];
    }
    return sum;
}

// points must not be the same list as candidates, because its count is cleared before the
// candidates are read.
void LocateSingularPoints(SingularList& points, const SingularList& candidates, ConstPixels orientation, Size s) {
    points.count = 0;
    std::vector<bool> used(candidates.count, false);
    for (int first = 0; first < candidates.count; ++first) {
        if (used[first]) continue;
        std::vector<int> cluster{first};
        used[first] = true;
        for (bool grew = true; grew;) {
            grew = false;
            for (int j = 0; j < candidates.count; ++j) {
                if (used[j]) continue;
                for (int m : cluster) {
                    const int dx = candidates.x[j] - candidates.x[m], dy = candidates.y[j] - candidates.y[m];
                    // Blocks join when they share a side or a corner: a step of (1, 1) gives 2,
                    // while (2, 0) gives 4 and stays apart.
                    if (dx * dx + dy * dy < 4) {
                        // Growing the vector can invalidate the loop that walks it, hence the
                        // break below.
                        cluster.push_back(j);
                        used[j] = true;
                        grew = true;
                        break;
                    }
                }
            }
        }
        bool sameIndex = true;
        for (int m : cluster) sameIndex = sameIndex && candidates.type[m] == candidates.type[first];
        if (!sameIndex) continue;
        // Starting at -1 lets the first pixel win even if all scores are 0, so a position is set.
        int best = -1, bx = 0, by = 0;
        for (int m : cluster) {
            for (int y = candidates.y[m] * 16; y < candidates.y[m] * 16 + 16; ++y)
                for (int x = candidates.x[m] * 16; x < candidates.x[m] * 16 + 16; ++x) {
                    const int v = OrientationDisagreement(x, y, orientation, s);
                    if (v > best) { best = v; bx = x; by = y; }
                }
        }
        // The window stays centred here while bx and by move; it may reach beyond the cluster's
        // blocks.
        const int cx = bx, cy = by;
        for (int y = cy - 16; y <= cy + 16; ++y)
            for (int x = cx - 16; x <= cx + 16; ++x) {
                if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
                const int v = OrientationDisagreement(x, y, orientation, s);
                if (v > best) { best = v; bx = x; by = y; }
            }
        if (points.count >= kMaxSingularList) return;
        const int k = points.count++;
        points.x[k] = static_cast<std::int16_t>(bx);
        points.y[k] = static_cast<std::int16_t>(by);
        points.direction[k] = -1;
        points.type[k] = candidates.type[first];
        points.score[k] = static_cast<std::int16_t>(best);
    }
}

}  // namespace vz::fp
