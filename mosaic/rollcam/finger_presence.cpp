#include "mosaic/rollcam/finger_presence.h"

#include <cstdlib>

namespace vz::rollcam {

namespace {
constexpr int kEdgeStep = 28;
constexpr int kEdgePixels = 5000;
constexpr int kEarliestStopRow = 100;

inline bool steep(int p, int q) { return std::abs(p - q) > kEdgeStep; }
} // namespace

int isFingerPresent(const unsigned char* frame, int width, int height)
{
    int count = 0;
    for (int y = 1; y <= height - 2; ++y) {
        const unsigned char* row = frame + static_cast<long>(y) * width;
        const unsigned char* below = row + width;
        for (int x = 1; x <= width - 2; ++x) {
            int p = row[x];
            if (steep(p, row[x + 1]) || steep(p, below[x]) || steep(p, below[x + 1]) ||
                steep(p, below[x - 1]))
                ++count;
        }
        if (y > kEarliestStopRow && count >= kEdgePixels)
            return 1;
    }
    return count >= kEdgePixels ? 1 : 0;
}

} // namespace vz::rollcam
