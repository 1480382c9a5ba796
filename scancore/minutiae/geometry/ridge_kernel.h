// Line kernels that average an image along a ridge orientation: an anti-aliased segment
// of 11 pixels centred on the pixel, each kernel summing to 11 * 101 * 101.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vz::fp {

constexpr int kKernelSum = 112211;
constexpr int kMaxTaps = 12;

struct KernelTap {
    std::int8_t dy, dx;
    int weight;
};

struct RidgeKernel {
    int centre;
    int count;
    KernelTap taps[kMaxTaps];  // each used at (+dy, +dx) and (-dy, -dx)
};

// The 120 kernels, built once.
const RidgeKernel* RidgeKernels();

// Marks a pixel that RidgeSmoother::SmoothRow leaves as it is.
constexpr std::uint8_t kLeaveAsIs = 255;

// The kernels as pixel offsets for one image width, over the smoother's own copy of an
// image: the smoothing loops use this.
class RidgeSmoother {
public:
    RidgeSmoother(const std::uint8_t* image, int width, int height);
    // Rows y0..y1-1 of the copy anew from image (of the same size).
    void LoadRows(const std::uint8_t* image, int y0, int y1);
    int At(int orientation, int x, int y) const;
    // Row y into out: out[x] = At(directions[x], x, y), or the copy's own pixel where the
    // direction is kLeaveAsIs.
    void SmoothRow(int y, const std::uint8_t* directions, std::uint8_t* out) const;

private:
    static constexpr int kLanes = 8;
    // Zero words around the image in the padded copy: a lane pass may start at any pixel,
    // and taps that fall outside add nothing.
    static constexpr int kPadX = 16, kPadY = 5;
    void SmoothBorder(int y, int x0, int x1, const std::uint8_t* directions, std::uint8_t* out) const;
    std::int16_t* WideAt(int x, int y) const { return wide_.get() + (y + kPadY) * stride_ + kPadX + x; }

    int width_, height_, stride_;
    std::unique_ptr<std::uint8_t[]> image_;
    // The same pixels as 16-bit words, padded: the lane passes load them as they add them
    // up, with no widening on the way.
    std::unique_ptr<std::int16_t[]> wide_;
    // Every kernel padded to kMaxTaps with weight 0, so the inner loop has a fixed length.
    int centre_[120];
    int weights_[120][kMaxTaps];
    int offsets_[120][kMaxTaps];
    // The same kernels as weight pairs for multiply-adds of 16-bit pairs: the centre with
    // tap 0, then taps 1 and 2, 3 and 4, ...; both weights packed in one int (low: first).
    static constexpr int kPairs = 1 + kMaxTaps / 2;
    alignas(16) int pairWeights_[120][kPairs][4];  // four copies, one per 32-bit lane
    std::int64_t pairOffsets_[120][kPairs];        // the pair's two offsets in the padded copy, low: first
};

// Kernel-weighted mean around (x, y) along orientation & 127; orientation 127 gives the
// 3 x 3 mean. At the border only the taps inside the image count.
int SmoothAlongRidge(const std::uint8_t* image, int width, int height, int orientation, int x, int y);

// Inline: the smoothing passes call it at most pixels of the image.
inline int RidgeSmoother::At(int orientation, int x, int y) const {
    const int d = orientation & 127;
    if (d >= 120 || x < 5 || y < 5 || x >= width_ - 5 || y >= height_ - 5)
        return SmoothAlongRidge(image_.get(), width_, height_, orientation, x, y);
    const std::uint8_t* p = image_.get() + y * width_ + x;
    const int* w = weights_[d];
    const int* o = offsets_[d];
    int sum = *p * centre_[d];
    for (int i = 0; i < kMaxTaps; ++i) sum += w[i] * (p[o[i]] + p[-o[i]]);
    return sum / kKernelSum;
}

}  // namespace vz::fp
