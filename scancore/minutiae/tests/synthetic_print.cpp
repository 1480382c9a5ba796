#include "scancore/minutiae/tests/synthetic_print.h"

#include <cmath>
#include <cstring>

namespace vz::fp::testing {

namespace {

constexpr double kPi = 3.14159265358979323846;

double BasePhase(const PrintLayout& s, double x, double y) {
    switch (s.base) {
        case Base::Straight: {
            const double a = s.angle * kPi / 180.0;
            return (x * std::cos(a) + y * std::sin(a)) / s.period;
        }
        case Base::Loop: {
            // Level lines of r * sin(phi / 2): nested U shapes opening towards phi = 0.
            const double o = s.opening * kPi / 180.0;
            const double dx = x - s.cx, dy = y - s.cy;
            const double r = std::hypot(dx, dy);
            double phi = std::atan2(dy, dx) - o;
            while (phi < 0) phi += 2 * kPi;
            while (phi >= 2 * kPi) phi -= 2 * kPi;
            return 1.5 * r * std::sin(phi / 2) / s.period;
        }
        case Base::Whorl: {
            // Distance to a short segment: a whorl whose two cores sit at its ends.
            const double a = s.opening * kPi / 180.0;
            const double dx = x - s.cx, dy = y - s.cy;
            const double along = dx * std::cos(a) + dy * std::sin(a), across = -dx * std::sin(a) + dy * std::cos(a);
            const double beyond = std::fabs(along) > s.whorlHalfLength ? std::fabs(along) - s.whorlHalfLength : 0.0;
            return std::hypot(beyond, across) / s.period;
        }
        case Base::Delta: {
            const double o = s.opening * kPi / 180.0;
            const double dx = x - s.cx, dy = y - s.cy;
            const double r = std::hypot(dx, dy);
            const double phi = std::atan2(dy, dx) - o;
            // Three families of nested curves, mirrored across the rays where sin(1.5 phi) = 0.
            return r * std::fabs(std::sin(1.5 * phi)) / (s.period * 1.25);
        }
    }
    return 0;
}

}  // namespace

void TransformPoint(const PrintLayout& s, double x, double y, double& ox, double& oy) {
    const double a = s.rotation * kPi / 180.0;
    const double cx = s.width / 2.0, cy = s.height / 2.0;
    ox = cx + (x - cx) * std::cos(a) - (y - cy) * std::sin(a) + s.dx;
    oy = cy + (x - cx) * std::sin(a) + (y - cy) * std::cos(a) + s.dy;
}

std::vector<std::uint8_t> RenderPrint(const PrintLayout& s) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width) * s.height, 255);
    const double a = -s.rotation * kPi / 180.0;
    const double cx = s.width / 2.0, cy = s.height / 2.0;
    unsigned state = s.seed * 2654435761u + 12345u;
    const double threshold = std::cos(kPi * s.ridgeShare);  // cos(2 pi psi) above this is valley
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            // Back to print coordinates.
            const double ux = x - s.dx - cx, uy = y - s.dy - cy;
            const double px = cx + ux * std::cos(a) - uy * std::sin(a);
            const double py = cy + ux * std::sin(a) + uy * std::cos(a);
            double value = 255;
            bool inside = true;
            if (s.maskRadiusX > 0 && s.maskRadiusY > 0) {
                const double ex = (px - s.cx) / s.maskRadiusX, ey = (py - s.cy) / s.maskRadiusY;
                inside = ex * ex + ey * ey <= 1.0;
            }
            if (inside) {
                double psi = BasePhase(s, px, py);
                for (const Spiral& sp : s.spirals) psi += sp.sign * std::atan2(py - sp.y, px - sp.x) / (2 * kPi);
                const double c = std::cos(2 * kPi * psi);
                // A soft step around the threshold keeps edges anti-aliased.
                const double t = std::tanh((c - (-threshold)) * 4.0);
                value = 128 + 100 * t;
            }
            if (s.noise) {
                state = state * 1664525u + 1013904223u;
                value += static_cast<int>((state >> 8) % (2 * s.noise + 1)) - s.noise;
            }
            out[y * s.width + x] = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
    return out;
}

std::vector<std::uint8_t> MakeBmp(const std::vector<std::uint8_t>& pixels, int width, int height) {
    std::vector<std::uint8_t> bmp(1078 + static_cast<std::size_t>(width) * height, 0);
    auto put32 = [&](int at, std::uint32_t v) { for (int i = 0; i < 4; ++i) bmp[at + i] = (v >> (8 * i)) & 0xFF; };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 1078);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bmp[26] = 1;
    bmp[28] = 8;
    put32(34, static_cast<std::uint32_t>(width) * height);
    put32(46, 256);
    for (int i = 0; i < 256; ++i) {
        bmp[54 + 4 * i] = bmp[55 + 4 * i] = bmp[56 + 4 * i] = static_cast<std::uint8_t>(i);
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(&bmp[1078 + static_cast<std::size_t>(height - 1 - y) * width], &pixels[static_cast<std::size_t>(y) * width], width);
    return bmp;
}

}  // namespace vz::fp::testing
