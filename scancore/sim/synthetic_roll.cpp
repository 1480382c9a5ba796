// A made-up finger for the simulated scanner: a print of rings, and the pictures the
// glass shows while that finger is rolled across it.
#include "scancore/sim/scansim.h"

#include <algorithm>
#include <cmath>

namespace scansim {
namespace {

constexpr int kSide = kSensorSide;
constexpr double kCentreX = 352, kCentreY = 360;
constexpr double kHalfWidth = 200, kHalfHeight = 260;
constexpr double kRidgePeriod = 9.0;
constexpr int kStrip = 150;  // width of the skin touching the glass at once
constexpr int kStep = 12;    // how far the contact moves from one picture to the next
constexpr int kEmptyPictures = 4;

bool onFinger(int x, int y) {
    const double dx = (x - kCentreX) / kHalfWidth, dy = (y - kCentreY) / kHalfHeight;
    return dx * dx + dy * dy <= 1.0;
}

// The light glass with a little grain, as the default sensor picture has it.
std::uint8_t glass(std::size_t i) { return static_cast<std::uint8_t>(236 + (static_cast<std::uint32_t>(i) * 2654435761u >> 29)); }

std::uint8_t ridge(int x, int y) {
    const double r = std::hypot(x - kCentreX, y - (kCentreY - 60));
    return static_cast<std::uint8_t>(std::lround(130 + 80 * std::cos(6.283185307179586 * r / kRidgePeriod)));
}

std::vector<std::uint8_t> emptyGlass() {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = glass(i);
    return p;
}

} // namespace

std::vector<std::uint8_t> syntheticPrint() {
    std::vector<std::uint8_t> p = emptyGlass();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (onFinger(x, y))
                p[static_cast<std::size_t>(y) * kSide + x] = ridge(x, y);
    return p;
}

std::vector<std::vector<std::uint8_t>> syntheticRoll() {
    std::vector<std::vector<std::uint8_t>> pictures(kEmptyPictures, emptyGlass());
    const int first = static_cast<int>(kCentreX - kHalfWidth) - kStrip / 3;
    const int last = static_cast<int>(kCentreX + kHalfWidth) - 2 * kStrip / 3;
    for (int left = first; left <= last; left += kStep) {
        std::vector<std::uint8_t> p = emptyGlass();
        for (int y = 0; y < kSide; ++y)
            for (int x = std::max(0, left); x < std::min(kSide, left + kStrip); ++x)
                if (onFinger(x, y))
                    p[static_cast<std::size_t>(y) * kSide + x] = ridge(x, y);
        pictures.push_back(std::move(p));
    }
    for (int i = 0; i < kEmptyPictures; ++i)
        pictures.push_back(emptyGlass());
    return pictures;
}

} // namespace scansim
