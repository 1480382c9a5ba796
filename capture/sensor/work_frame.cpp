/*
 * Fills the work frame row by row, reading each raw row backwards: work pixel (0, 0) is 255 minus
 * raw pixel 639 of row 60.
 */
#include "capture/sensor/work_frame.h"

namespace vz::capture {

void toWorkFrame(const std::uint8_t* raw, std::uint8_t* work)
{
    for (int y = 0; y < kWorkHeight; ++y) {
        const std::uint8_t* in = raw + std::size_t(y + kFirstRawRow) * kRawWidth;
        std::uint8_t* out = work + std::size_t(y) * kWorkWidth;
        for (int x = 0; x < kWorkWidth; ++x)
            out[x] = static_cast<std::uint8_t>(255 - in[kRawWidth - 1 - x]);
    }
}

} // namespace vz::capture
