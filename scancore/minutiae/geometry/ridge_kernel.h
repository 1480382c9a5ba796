// Line kernels that average an image along a ridge orientation: an anti-aliased segment
// of 11 pixels centred on the pixel, each kernel summing to 11 * 101 * 101.
#pragma once
#include <cstdint>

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

// The kernels as pixel offsets for one image width: the smoothing loops use this.
class RidgeSmoother {
public:
    RidgeSmoother(const std::uint8_t* image, int width, int height);
    int At(int orientation, int x, int y) const;

private:
    const std::uint8_t* image_;
    int width_, height_;
    int offsets_[120][kMaxTaps];
};

// Kernel-weighted mean around (x, y) along orientation & 127; orientation 127 gives the
// 3 x 3 mean. At the border only the taps inside the image count.
int SmoothAlongRidge(const std::uint8_t* image, int width, int height, int orientation, int x, int y);

}  // namespace vz::fp
