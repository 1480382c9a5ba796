#include "scancore/minutiae/extract/four_direction.h"

#include <algorithm>
#include <cstdlib>

#include "scancore/minutiae/common/window_sum.h"

namespace vz::fp {

void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy) {
    auto variation = [&](int x, int y, std::int32_t* out) { PixelVariation(image, width, x, y, out); };
    if (!anisotropy) {
        // An orientation-only pass skips unreliable pixels and has no anisotropy to work out.
        SumOverWindows<4>(width, height, r, InnerImage(width, height), variation,
                          [&](int x, int y, const std::int32_t* sums, int) {
                              std::uint8_t& o = orientation[y * width + x];
                              if (o & 0x80) return;
                              o = static_cast<std::uint8_t>(EstimateFromSums(sums).orientation);
                          });
        return;
    }
    SumOverWindows<4>(width, height, r, InnerImage(width, height), variation,
                      [&](int x, int y, const std::int32_t* sums, int) {
                          const OrientationEstimate e = EstimateFromSums(sums);
                          std::uint8_t& o = orientation[y * width + x];
                          o = static_cast<std::uint8_t>((o & 0x80) | e.orientation);
                          anisotropy[y * width + x] = static_cast<std::uint8_t>(e.anisotropy);
                      });
}

}  // namespace vz::fp
