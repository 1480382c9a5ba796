#include "ridgept/singular_point_extractor.h"

#include <algorithm>

namespace vz::ridgept {

SingularPointExtractor::SingularPointExtractor(int width, int height)
    : width_(width), height_(height), cols_(width / 16), rows_(height / 16),
      config_{3, 7, 0, height, width, 500, 500, 0, 90, 6} {
    const std::size_t n = static_cast<std::size_t>(width) * height;
    input_.assign(n, 0);
    work_.assign(n, 0);
    byteMap_.assign(n, 16);
    direction_.assign(n, kNoDirection);
    magnitude_.assign(n, 0);
    blockForeground_.assign(static_cast<std::size_t>(std::max(cols_ * rows_, 1)), 0);
    blockMap_.assign(blockForeground_.size(), 0);
    pixelMap_.assign(n, 0);
}

void SingularPointExtractor::Run(const std::uint8_t* image, std::uint8_t* output) {
    std::copy(image, image + input_.size(), input_.begin());
    std::copy(image, image + input_.size(), work_.begin());
    std::fill(byteMap_.begin(), byteMap_.end(), 16);
    BlockStatistics();
    DirectionField(voteWindow_);
    VoteDirections(4);
    fineDirection_ = direction_;
    DirectionField(voteWindow_);
    VoteDirections(2 * voteWindow_);
    FindSingularPoints();
    SelectSingularPoints();
    RefineSingularPoints();
    std::fill(output, output + input_.size(), 0);
    auto draw = [&](const Point& p, std::uint8_t grey) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int y = p.row + dy, x = p.column + dx;
                if (x >= 0 && y >= 0 && x < width_ && y < height_) output[y * width_ + x] = grey;
            }
    };
    for (const Point& p : cores_) draw(p, static_cast<std::uint8_t>(std::clamp(p.score, 0, 100) * 255 / 100));
    for (const Point& p : deltas_) draw(p, 255);
    for (int by = 0; by < rows_; ++by)
        for (int bx = 0; bx < cols_; ++bx)
            for (int y = by * 16; y < by * 16 + 16; ++y)
                for (int x = bx * 16; x < bx * 16 + 16; ++x) pixelMap_[y * width_ + x] = blockMap_[by * cols_ + bx];
}

}  // namespace vz::ridgept
