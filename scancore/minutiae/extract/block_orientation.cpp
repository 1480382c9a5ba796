// Ridge orientation per 16 x 16 block, and the mask of blocks with too few directed
// neighbours.
#include <algorithm>
#include <vector>

#include "scancore/minutiae/extract/four_direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

void BlockOrientation(Pixels blockAnisotropy, Pixels blockOrientation, ConstPixels stretched, Size s, int t) {
    const int cols = s.cols(), rows = s.rows();
    if (cols <= 0 || rows <= 0) return;
    std::vector<std::int64_t> sums(static_cast<std::size_t>(cols) * rows * 4, 0);
    // Pixels 1..xEnd - 1 of rows 1..yEnd - 1 count, each towards its own block.
    const int xEnd = std::min(cols * 16, s.width - 1), yEnd = std::min(rows * 16, s.height - 1);
    const std::size_t stride = static_cast<std::size_t>(s.width);
    std::vector<std::int16_t> variation(stride * 4);  // interleaved, from pixel 1 on
    for (int y = 1; y < yEnd; ++y) {
        RowVariation(stretched, s.width, y, 1, xEnd - 1, variation.data());
        std::int64_t* const b = &sums[static_cast<std::size_t>(y / 16) * cols * 4];
        for (int bx = 0; bx < cols; ++bx) {
            const int lo = std::max(bx * 16, 1), hi = std::min(bx * 16 + 16, xEnd);
            std::int32_t sum[4] = {};
            for (int x = lo; x < hi; ++x)
                for (int c = 0; c < 4; ++c) sum[c] += variation[(x - 1) * 4 + c];
            for (int c = 0; c < 4; ++c) b[bx * 4 + c] += sum[c];
        }
    }
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < cols; ++bx) {
            std::int64_t acc[4] = {};
            int n = 0;
            for (int yy = std::max(by - 1, 0); yy <= std::min(by + 1, rows - 1); ++yy)
                for (int xx = std::max(bx - 1, 0); xx <= std::min(bx + 1, cols - 1); ++xx, ++n)
                    for (int c = 0; c < 4; ++c) acc[c] += sums[(yy * cols + xx) * 4 + c];
            for (int c = 0; c < 4; ++c) acc[c] /= n;
            const std::int64_t sv[4] = {acc[0], acc[2] * 71 / 100, acc[1], acc[3] * 71 / 100};
            const OrientationEstimate e = EstimateOrientation(sv);
            const std::int64_t mx = std::max(std::max(sv[0], sv[1]), std::max(sv[2], sv[3]));
            const int i = by * cols + bx;
            blockOrientation[i] = static_cast<std::uint8_t>(e.orientation);
            blockAnisotropy[i] = static_cast<std::uint8_t>(mx <= std::int64_t(t) * 512 ? 255 : e.anisotropy);
        }
    }
}

void BlockMask(Pixels blockAnisotropy, Pixels blockOrientation, Size s, int limit) {
    const int cols = s.cols(), rows = s.rows();
    std::vector<std::uint8_t> keep(static_cast<std::size_t>(std::max(cols * rows, 0)));
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < cols; ++bx) {
            int directed = 0;
            for (int yy = std::max(by - 1, 0); yy <= std::min(by + 1, rows - 1); ++yy)
                for (int xx = std::max(bx - 1, 0); xx <= std::min(bx + 1, cols - 1); ++xx)
                    if (blockAnisotropy[yy * cols + xx] < limit) ++directed;
            keep[by * cols + bx] = directed > 4;
        }
    }
    for (int i = 0; i < cols * rows; ++i)
        if (!keep[i]) blockOrientation[i] = 255;
}

}  // namespace vz::fp
