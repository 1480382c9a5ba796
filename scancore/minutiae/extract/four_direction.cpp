#include "scancore/minutiae/extract/four_direction.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "scancore/minutiae/common/window_sum.h"

namespace vz::fp {

namespace {

// Pixel by pixel, in 64-bit sums: for windows too large for the 32-bit estimate.
void EstimateWidePerPixel(const std::uint8_t* image, int width, int height, int r, std::uint8_t* orientation,
                          std::uint8_t* anisotropy) {
    auto variation = [&](int x, int y, std::int32_t* out) { PixelVariation(image, width, x, y, out); };
    SumOverWindows<4>(width, height, r, InnerImage(width, height), variation,
                      [&](int x, int y, const std::int32_t* sums, int) {
                          std::uint8_t& o = orientation[y * width + x];
                          if (!anisotropy && (o & 0x80)) return;
                          const OrientationEstimate e = EstimateFromSums(sums);
                          o = static_cast<std::uint8_t>((o & 0x80) | e.orientation);
                          if (anisotropy) anisotropy[y * width + x] = static_cast<std::uint8_t>(e.anisotropy);
                      });
}

}  // namespace

void EstimateOrientationImage(const std::uint8_t* image, int width, int height, int r,
                              std::uint8_t* orientation, std::uint8_t* anisotropy) {
    const Region g = InnerImage(width, height);
    const int rw = g.x1 - g.x0 + 1, rh = g.y1 - g.y0 + 1;
    if (rw <= 0 || rh <= 0 ||
        std::int64_t(510) * std::min(2 * r + 1, rw) * std::min(2 * r + 1, rh) > kNarrowSumLimit) {
        EstimateWidePerPixel(image, width, height, r, orientation, anisotropy);
        return;
    }
    std::vector<std::int32_t> rowSums(static_cast<std::size_t>(width) * 4);
    std::int32_t* const h = rowSums.data();
    std::int32_t* const v = h + width;
    std::int32_t* const d1 = v + width;
    std::int32_t* const d2 = d1 + width;
    SumColumnsOverRows<4, std::int16_t>(
        height, r, g,
        [&](int y, std::int16_t* planes, std::size_t stride) { RowVariation(image, width, y, g.x0, g.x1, planes, stride); },
        [&](int y, const std::int32_t* columns, std::size_t stride, int) {
            std::uint8_t* const o = orientation + static_cast<std::size_t>(y) * width;
            if (!anisotropy && std::all_of(o, o + width, [](std::uint8_t b) { return (b & 0x80) != 0; })) return;
            for (int c = 0; c < 4; ++c) SumAlongRow(columns + c * stride, width, r, g, h + c * width);
            if (!anisotropy) {
                // An orientation-only pass skips unreliable pixels and has no anisotropy to work out.
                for (int x = 0; x < width; ++x) {
                    if (o[x] & 0x80) continue;
                    const std::int32_t s[4] = {h[x], d1[x] * 71 / 100, v[x], d2[x] * 71 / 100};
                    o[x] = static_cast<std::uint8_t>(EstimateOrientationNarrow<false>(s).orientation);
                }
                return;
            }
            std::uint8_t* const a = anisotropy + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const std::int32_t s[4] = {h[x], d1[x] * 71 / 100, v[x], d2[x] * 71 / 100};
                const OrientationEstimate e = EstimateOrientationNarrow(s);
                o[x] = static_cast<std::uint8_t>((o[x] & 0x80) | e.orientation);
                a[x] = static_cast<std::uint8_t>(e.anisotropy);
            }
        });
}

}  // namespace vz::fp
