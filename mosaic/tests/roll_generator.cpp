#include "mosaic/tests/roll_generator.h"

#include <algorithm>
#include <cmath>

namespace vz::mosaic::testing {

namespace {

constexpr double kTwoPi = 6.283185307179586;

struct Noise {
    unsigned state;
    int next(int amplitude)
    {
        state = state * 1664525u + 1013904223u;
        if (amplitude <= 0)
            return 0;
        return static_cast<int>((state >> 16) % (2 * amplitude + 1)) - amplitude;
    }
};

std::uint8_t clampGrey(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

} // namespace

SyntheticPrint::SyntheticPrint(const PrintOptions& options) : options_(options)
{
    image_.resize(static_cast<std::size_t>(options_.width) * options_.height);
    for (int y = 0; y < options_.height; ++y)
        for (int x = 0; x < options_.width; ++x)
            image_[static_cast<std::size_t>(y) * options_.width + x] = grey(x, y);
}

bool SyntheticPrint::inFinger(double x, double y) const
{
    const double dx = (x - options_.centreX) / options_.halfWidth;
    const double dy = (y - options_.centreY) / options_.halfHeight;
    return dx * dx + dy * dy <= 1.0;
}

std::uint8_t SyntheticPrint::grey(double x, double y) const
{
    if (!inFinger(x, y))
        return 255;
    const double cx = options_.centreX, cy = options_.centreY - options_.coreAbove;
    const double r = std::hypot(x - cx, y - cy);
    return clampGrey(static_cast<int>(std::lround(130 + 80 * std::cos(kTwoPi * r / options_.period))));
}

Roll makeRoll(const SyntheticPrint& print, const RollOptions& o)
{
    const int w = print.width(), h = print.height();
    Roll roll;
    Noise noise{o.seed};
    if (o.speck) {
        roll.speckX = std::max(12, print.left() - 40);
        roll.speckY = 60;
    }

    // Strip positions: from a third of the strip over the finger's left edge
    // until it leaves two thirds of itself over the right edge.
    std::vector<int> lefts;
    const int first = print.left() - o.strip / 3, last = print.right() - 2 * o.strip / 3;
    for (int x = first; x <= last; x += o.step) {
        const int k = static_cast<int>(lefts.size());
        if (o.rollBackAt >= 0 && k == o.rollBackAt) {
            for (int b = 1; b <= o.rollBackFrames; ++b)
                lefts.push_back(x - o.step - b * o.step);
            break;
        }
        lefts.push_back(x);
    }
    roll.cleanFrames = static_cast<int>(lefts.size());
    if (o.rollBackAt >= 0)
        roll.cleanFrames = std::min(roll.cleanFrames, o.rollBackAt);
    if (o.dragFrom >= 0)
        roll.cleanFrames = std::min(roll.cleanFrames, o.dragFrom);
    if (o.liftAt >= 0) {
        lefts.resize(std::min<std::size_t>(lefts.size(), o.liftAt + 1));
        roll.cleanFrames = std::min(roll.cleanFrames, o.liftAt);
    }

    for (int k = 0; k < static_cast<int>(lefts.size()); ++k) {
        Image frame(static_cast<std::size_t>(w) * h), contact(frame.size(), 0);
        const bool lifted = k == o.liftAt;
        const int shift = o.dragFrom >= 0 && k >= o.dragFrom ? (k - o.dragFrom + 1) * o.step : 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                const bool touching = !lifted && x >= lefts[k] && x < lefts[k] + o.strip &&
                                      print.inFinger(x - shift, y);
                int v = 252;
                if (touching) {
                    v = print.grey(x - shift, y);
                    contact[i] = 1;
                }
                if (roll.speckX >= 0 && std::hypot(x - roll.speckX, y - roll.speckY) <= 6)
                    v = 40;
                frame[i] = clampGrey(v + noise.next(o.noise));
            }
        roll.frames.push_back(std::move(frame));
        roll.contact.push_back(std::move(contact));
    }
    roll.covered = coveredBy(roll, roll.cleanFrames);
    return roll;
}

Image coveredBy(const Roll& roll, int count)
{
    if (roll.contact.empty())
        return {};
    Image covered(roll.contact[0].size(), 0);
    for (int k = 0; k < count && k < static_cast<int>(roll.contact.size()); ++k)
        for (std::size_t i = 0; i < covered.size(); ++i)
            covered[i] |= roll.contact[k][i];
    return covered;
}

double correlation(const Image& a, const Image& b, const Image& where)
{
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!where[i])
            continue;
        const double x = a[i], y = b[i];
        n += 1;
        sa += x;
        sb += y;
        saa += x * x;
        sbb += y * y;
        sab += x * y;
    }
    if (n < 2)
        return 0.0;
    const double cov = sab - sa * sb / n;
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (va <= 0 || vb <= 0)
        return 0.0;
    return cov / std::sqrt(va * vb);
}

Image blankFrame(int width, int height, int noiseAmplitude, unsigned seed)
{
    Noise noise{seed};
    Image frame(static_cast<std::size_t>(width) * height);
    for (auto& p : frame)
        p = clampGrey(252 + noise.next(noiseAmplitude));
    return frame;
}

} // namespace vz::mosaic::testing
