// Which 16 x 16 blocks hold the finger: blocks with grey variation, and the grey level
// of the central half that the ring scores measure against.
#include <algorithm>

#include "ridgept/singular_point_extractor.h"

namespace vz::ridgept {

void SingularPointExtractor::BlockStatistics() {
    std::fill(blockMap_.begin(), blockMap_.end(), 0);
    std::fill(pixelMap_.begin(), pixelMap_.end(), 0);
    long sum = 0, n = 0;
    for (int y = height_ / 4; y < 3 * height_ / 4; ++y)
        for (int x = width_ / 4; x < 3 * width_ / 4; ++x) { sum += input_[y * width_ + x]; ++n; }
    centralMean_ = n ? static_cast<int>(sum / n) : 128;
    for (int by = 0; by < rows_; ++by) {
        for (int bx = 0; bx < cols_; ++bx) {
            long s = 0, sq = 0;
            for (int y = by * 16; y < by * 16 + 16; ++y)
                for (int x = bx * 16; x < bx * 16 + 16; ++x) {
                    const int v = input_[y * width_ + x];
                    s += v;
                    sq += v * v;
                }
            const long mean = s / 256, variance = sq / 256 - mean * mean;
            const int i = by * cols_ + bx;
            blockForeground_[i] = variance > 100 && mean < 240;
            blockMap_[i] = static_cast<int>(variance);
        }
    }
    // The grey plane the ring scores read: the finger's mean brought to 80.
    const int target = 80, mean = std::max(centralMean_, 1);
    for (std::size_t i = 0; i < work_.size(); ++i) work_[i] = static_cast<std::uint8_t>(std::min(255, input_[i] * target / mean));
}

}  // namespace vz::ridgept
