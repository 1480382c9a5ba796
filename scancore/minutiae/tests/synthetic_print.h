// Synthetic fingerprints of known geometry for the tests: a ridge phase made of a base
// pattern (straight ridges, a loop, a whorl, a delta) plus phase spirals, each spiral
// making one minutia at a known place. Prints can be rendered moved and turned.
#pragma once
#include <cstdint>
#include <vector>

namespace vz::fp::testing {

enum class Base { Straight, Loop, Whorl, Delta };

struct Spiral {
    double x, y;
    int sign;  // +1 or -1
};

struct PrintLayout {
    int width = 400, height = 400;
    Base base = Base::Straight;
    double period = 9.0;      // ridge period in pixels
    double angle = 90.0;      // Straight: phase gradient direction in degrees (90: horizontal ridges)
    double cx = 200, cy = 200;  // singular point of Loop, Whorl, Delta
    double opening = 90.0;  // Loop: image angle (degrees) the loop opens towards; Whorl: axis; Delta: rotation
    double whorlHalfLength = 20;  // Whorl: its cores lie this far from the centre along the axis
    std::vector<Spiral> spirals;
    double ridgeShare = 0.5;  // share of each period that is black ridge (below 0.5: endings at spirals)
    double maskRadiusX = 0, maskRadiusY = 0;  // elliptical finger area around the centre; 0: no mask
    // The rendering transform: a pixel (x, y) of the output shows the print at
    // T^-1(x, y), T = rotate by `rotation` degrees about the centre, then move by (dx, dy).
    double rotation = 0, dx = 0, dy = 0;
    int noise = 0;  // amplitude of uniform grey noise
    unsigned seed = 1;
};

// Top-down 8-bit image, ridges dark.
std::vector<std::uint8_t> RenderPrint(const PrintLayout& layout);

// Where a point of the print lands in the rendered image.
void TransformPoint(const PrintLayout& layout, double x, double y, double& ox, double& oy);

// A complete bottom-up 8-bit BMP file of a top-down image.
std::vector<std::uint8_t> MakeBmp(const std::vector<std::uint8_t>& pixels, int width, int height);

}  // namespace vz::fp::testing
