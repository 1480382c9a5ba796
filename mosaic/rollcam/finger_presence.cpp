#include "mosaic/rollcam/finger_presence.h"

namespace vz::rollcam {

namespace {
constexpr int kEdgeStep = 28;
constexpr int kEdgePixels = 5000;
constexpr int kEarliestStopRow = 100;

inline unsigned char steep(unsigned char p, unsigned char q)
{
    return static_cast<unsigned char>(p > q ? p - q : q - p) > kEdgeStep;
}
} // namespace

int isFingerPresent(const unsigned char* frame, int width, int height)
{
    int count = 0;
    for (int y = 1; y <= height - 2; ++y) {
        const unsigned char* row = frame + static_cast<long>(y) * width;
        const unsigned char* below = row + width;
        // All four tests on every pixel, without branches: a plain vector loop.
        int rowCount = 0;
        for (int x = 1; x <= width - 2; ++x) {
            const unsigned char p = row[x];
            rowCount += steep(p, row[x + 1]) | steep(p, below[x]) | steep(p, below[x + 1]) |
                        steep(p, below[x - 1]);
        }
        count += rowCount;
        if (y > kEarliestStopRow && count >= kEdgePixels)
            return 1;
    }
    return count >= kEdgePixels ? 1 : 0;
}

} // namespace vz::rollcam
