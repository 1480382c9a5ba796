#include "mosaic/rollcam/quality_rater.h"

#include "mosaic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vz::rollcam {

namespace {
constexpr int kPadding = 16;
constexpr int kBlock = 16;
constexpr double kBackgroundPenalty = -0.05;
constexpr double kExpectedCoreAbove = 60.0;
constexpr int kCoreMark = 4; // the mark is 9 x 9 pixels
} // namespace

bool QualityRater::resize(int width, int height)
{
    release();
    const std::size_t padded = static_cast<std::size_t>(width + kPadding) * (height + kPadding);
    if (!gx_.allocate(padded * sizeof(double)) || !gy_.allocate(padded * sizeof(double))) {
        release();
        return false;
    }
    width_ = width;
    height_ = height;
    paddedWidth_ = width + kPadding;
    return true;
}

void QualityRater::release()
{
    gx_.release();
    gy_.release();
    width_ = height_ = paddedWidth_ = 0;
}

double QualityRater::rateFingerArea(const unsigned char* mask)
{
    long n = 0;
    double sx = 0, sy = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (mask[static_cast<long>(y) * width_ + x]) {
                ++n;
                sx += x;
                sy += y;
            }
    centroidX_ = n ? sx / n : 0.0;
    centroidY_ = n ? sy / n : 0.0;

    const double w = width_, h = height_;
    if ((centroidX_ - w / 2) / w >= 0.2)
        flags_.pressX = 2;
    else if ((w / 2 - centroidX_) / w >= 0.2)
        flags_.pressX = 1;
    if ((centroidY_ - h / 2) / h >= 0.2)
        flags_.pressY = 2;
    else if ((h / 2 - centroidY_) / h >= 0.2)
        flags_.pressY = 1;

    const double a = n / (w * h * 0.8);
    if (a < 0.5625) {
        const double w0 = areaWeight_;
        if (a > 0.37499999999999994) {
            areaWeight_ = 2 * w0;
            ridgeWeight_ -= w0 / 2;
            coreWeight_ -= w0 / 2;
        } else {
            areaWeight_ = 3 * w0;
            ridgeWeight_ -= w0;
            coreWeight_ -= w0;
        }
    }
    flags_.areaTooSmall = a < 0.5;
    return a;
}

double QualityRater::rateMoisture(const unsigned char* image, const unsigned char* mask)
{
    const long pixels = static_cast<long>(width_) * height_;
    long n = 0;
    double sum = 0, squares = 0;
    for (long i = 0; i < pixels; ++i)
        if (mask[i]) {
            ++n;
            sum += image[i];
            squares += static_cast<double>(image[i]) * image[i];
        }
    if (n == 0)
        return 0.0; // no finger: the area fault decides the result
    const double g = sum / n;
    const double s = std::sqrt(std::max(0.0, squares / n - g * g));
    const double wetSlope = std::tan(2.35619445), drySlope = std::tan(0.78539815);

    if (g < 76) {
        flags_.moisture = 2;
        return 0.2;
    }
    if (g > 230) {
        flags_.moisture = 1;
        return 0.2;
    }
    if (s < 10)
        return 0.2;
    if (g >= 120 && g <= 220 && s >= 25)
        return 1.0;
    if (g >= 76 && g <= 120 && s >= wetSlope * (g - 120) + 25)
        return 0.8;
    if (g >= 220 && g <= 230 && s >= drySlope * (g - 220) + 25)
        return 0.8;
    if (g >= 76 && g <= 120 && s <= wetSlope * (g - 120) + 10)
        return 0.3;
    if (g >= 220 && g <= 230 && s <= drySlope * (g - 220) + 10) {
        flags_.moisture = 1;
        return 0.3;
    }
    return 0.5;
}

void QualityRater::sobelGradients(const unsigned char* image)
{
    double* gx = gx_.as<double>();
    double* gy = gy_.as<double>();
    const std::size_t padded = static_cast<std::size_t>(paddedWidth_) * (height_ + kPadding);
    std::fill(gx, gx + padded, 0.0);
    std::fill(gy, gy + padded, 0.0);
    const int w = width_;
    for (int y = 1; y <= height_ - 2; ++y) {
        const unsigned char* p = image + static_cast<long>(y) * w;
        for (int x = 1; x <= width_ - 2; ++x) {
            int right = p[x - w + 1] + 2 * p[x + 1] + p[x + w + 1];
            int left = p[x - w - 1] + 2 * p[x - 1] + p[x + w - 1];
            int upper = p[x - w - 1] + 2 * p[x - w] + p[x - w + 1];
            int lower = p[x + w - 1] + 2 * p[x + w] + p[x + w + 1];
            gx[static_cast<long>(y) * paddedWidth_ + x] = right - left;
            gy[static_cast<long>(y) * paddedWidth_ + x] = upper - lower;
        }
    }
}

namespace {

struct TensorSum {
    double xx = 0, yy = 0, xy = 0;
    long n = 0;
    double coherence() const
    {
        const double gxx = xx / n, gyy = yy / n, gxy = xy / n;
        const double total = gxx + gyy;
        if (total == 0)
            return 0.0;
        return std::sqrt(((gyy - gxx) * (gyy - gxx) + 4 * gxy * gxy) / (total * total));
    }
};

} // namespace

double QualityRater::rateRidgeClarity(const unsigned char* mask)
{
    const double* gx = gx_.as<double>();
    const double* gy = gy_.as<double>();
    double fingerSum = 0, backgroundSum = 0;
    int fingerBlocks = 0, backgroundBlocks = 0, unclearBlocks = 0;

    for (int by = 0; by < height_; by += kBlock) {
        for (int bx = 0; bx < width_; bx += kBlock) {
            TensorSum finger, background;
            // Blocks stop at the image: outside it there is neither finger nor background.
            const int yEnd = std::min(by + kBlock, height_), xEnd = std::min(bx + kBlock, width_);
            for (int y = by; y < yEnd; ++y) {
                for (int x = bx; x < xEnd; ++x) {
                    const double a = gx[static_cast<long>(y) * paddedWidth_ + x];
                    const double b = gy[static_cast<long>(y) * paddedWidth_ + x];
                    TensorSum& t = mask[static_cast<long>(y) * width_ + x] ? finger : background;
                    t.xx += a * a;
                    t.yy += b * b;
                    t.xy += a * b;
                    ++t.n;
                }
            }
            if (finger.n) {
                const double c = finger.coherence();
                fingerSum += c;
                ++fingerBlocks;
                unclearBlocks += c < 0.55;
            }
            if (background.n) {
                backgroundSum += background.coherence();
                ++backgroundBlocks;
            }
        }
    }
    const double r = fingerBlocks ? fingerSum / fingerBlocks : 0.0;
    accumulator_ += kBackgroundPenalty * (backgroundBlocks ? backgroundSum / backgroundBlocks : 0.0);
    if (r <= 0.55) {
        if (r > 0.4) {
            ridgeWeight_ += coreWeight_ / 2;
            coreWeight_ /= 2;
        } else {
            ridgeWeight_ += coreWeight_;
            coreWeight_ = 0;
        }
    }
    flags_.ridgesUnclear = unclearBlocks > fingerBlocks / 2.0 && r < 0.45;
    return r;
}

double QualityRater::rateCorePosition(unsigned char* image, const unsigned char* mask)
{
    const CorePosition core = findCoreBlock(image, mask, width_, height_);
    if (!core.found) {
        flags_.coreX = flags_.coreY = 3;
        return 0.0;
    }
    const double w = width_, h = height_;
    const double dx = core.x - centroidX_, dy = core.y - (centroidY_ - kExpectedCoreAbove);
    const double c = std::exp(-(dx * dx + dy * dy) / (w * h / 20));
    if (c < 0.45) {
        if ((centroidX_ - core.x) / w >= 0.2)
            flags_.coreX = 1;
        else if ((core.x - centroidX_) / w >= 0.2)
            flags_.coreX = 2;
        if ((centroidY_ - core.y) / h >= 0.2)
            flags_.coreY = 1;
        else if ((core.y - centroidY_) / h >= 0.2)
            flags_.coreY = 2;
    }
    for (int y = std::max(0, core.y - kCoreMark); y <= std::min(height_ - 1, core.y + kCoreMark); ++y)
        for (int x = std::max(0, core.x - kCoreMark); x <= std::min(width_ - 1, core.x + kCoreMark); ++x)
            image[static_cast<long>(y) * width_ + x] = 255;
    return c;
}

int QualityRater::rate(unsigned char* image, const unsigned char* mask)
{
    accumulator_ = 0;
    flags_ = QualityFlags{};
    ridgeWeight_ = 0.3;
    coreWeight_ = 0.3;
    dryWeight_ = 0.1;
    areaWeight_ = 0.3;

    const double a = rateFingerArea(mask);
    const double m = rateMoisture(image, mask);
    sobelGradients(image);
    const double r = rateRidgeClarity(mask);
    const double c = rateCorePosition(image, mask);

    // An area beyond the expected finger counts as a full one, so the score stays
    // within 0..100.
    const double score = areaWeight_ * std::min(a, 1.0) + accumulator_ + dryWeight_ * m +
                         ridgeWeight_ * r + coreWeight_ * c;
    accumulator_ = score;
    double percent = score * 100;
    if (percent < 100)
        percent += 0.5;
    const int points = std::clamp(static_cast<int>(percent), 0, 100);

    const long pixels = static_cast<long>(width_) * height_;
    for (long i = 0; i < pixels; ++i)
        if (!mask[i])
            image[i] = 255;

    int result = points;
    if (flags_.areaTooSmall)
        result = MOSAIC_ERROR_AREA_TOO_SMALL;
    else if (flags_.pressX)
        result = flags_.pressX == 1 ? MOSAIC_ERROR_PRESS_LEFT : MOSAIC_ERROR_PRESS_RIGHT;
    else if (flags_.pressY)
        result = flags_.pressY == 1 ? MOSAIC_ERROR_PRESS_HIGH : MOSAIC_ERROR_PRESS_LOW;
    else if (flags_.moisture)
        result = flags_.moisture == 1 ? MOSAIC_ERROR_TOO_DRY : MOSAIC_ERROR_TOO_WET;
    else if (flags_.ridgesUnclear)
        result = MOSAIC_ERROR_RIDGES_UNCLEAR;
    else if (flags_.coreX == 3 && flags_.coreY == 3)
        result = MOSAIC_ERROR_NO_CORE;
    else if (flags_.coreX == 1 || flags_.coreX == 2)
        result = flags_.coreX == 1 ? MOSAIC_ERROR_CORE_LEFT : MOSAIC_ERROR_CORE_RIGHT;
    else if (flags_.coreY == 1 || flags_.coreY == 2)
        result = flags_.coreY == 1 ? MOSAIC_ERROR_CORE_HIGH : MOSAIC_ERROR_CORE_LOW;
    lastResult_ = result;
    lastScore_ = points;
    return result;
}

// ---- core search ---------------------------------------------------------

namespace {

constexpr int kGrid = 8;
constexpr int kGridOrigin = 14;
constexpr int kReach = 4;           // neighbourhoods of 9 x 9 blocks
constexpr int kValidSumBelow = 54000; // 15 x 15 pixels: not a white block
constexpr int kOrientationRadius = 13;
constexpr double kPi = 3.1415926;

struct Grid {
    int cols, rows;
    int centreX(int j) const { return kGrid * j + kGridOrigin; }
    int centreY(int i) const { return kGrid * i + kGridOrigin; }
    template <class F>
    void forNeighbours(int i, int j, F f) const
    {
        for (int a = std::max(0, i - kReach); a <= std::min(rows - 1, i + kReach); ++a)
            for (int b = std::max(0, j - kReach); b <= std::min(cols - 1, j + kReach); ++b)
                f(a, b);
    }
};

int orientationByte(double vx, double vy)
{
    if (vy == 0)
        return vx > 0 ? 255 : 0;
    const double phi = std::atan2(vx, vy);
    const int v = 128 + static_cast<int>(phi * 128 / kPi);
    return v >= 256 ? 0 : v;
}

} // namespace

CorePosition findCoreBlock(const unsigned char* image, const unsigned char* mask, int width,
                           int height)
{
    const Grid grid{(width - 21) / kGrid, (height - 21) / kGrid};
    if (grid.cols <= 0 || grid.rows <= 0)
        return {};
    const int blocks = grid.cols * grid.rows;
    auto at = [&](int x, int y) { return static_cast<long>(y) * width + x; };

    // Gradients once for the whole image (0 on its rim).
    std::vector<int> gx(static_cast<std::size_t>(width) * height, 0), gy(gx.size(), 0);
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            const unsigned char* p = image + at(x, y);
            gx[at(x, y)] = (p[-width + 1] + 2 * p[1] + p[width + 1]) -
                           (p[-width - 1] + 2 * p[-1] + p[width - 1]);
            gy[at(x, y)] = (p[width - 1] + 2 * p[width] + p[width + 1]) -
                           (p[-width - 1] + 2 * p[-width] + p[-width + 1]);
        }

    std::vector<unsigned char> valid(blocks), orientation(blocks);
    std::vector<int> value(blocks, 0);
    for (int i = 0; i < grid.rows; ++i)
        for (int j = 0; j < grid.cols; ++j) {
            const int cx = grid.centreX(j), cy = grid.centreY(i);
            long sum = 0;
            for (int y = cy - 7; y <= cy + 7; ++y)
                for (int x = cx - 7; x <= cx + 7; ++x)
                    sum += image[at(x, y)];
            valid[i * grid.cols + j] = mask[at(cx, cy)] != 0 && sum < kValidSumBelow;
            double vx = 0, vy = 0;
            for (int y = cy - kOrientationRadius; y <= cy + kOrientationRadius; ++y)
                for (int x = cx - kOrientationRadius; x <= cx + kOrientationRadius; ++x) {
                    const double a = gx[at(x, y)], b = gy[at(x, y)];
                    vx += 2 * a * b;
                    vy += a * a - b * b;
                }
            orientation[i * grid.cols + j] = static_cast<unsigned char>(orientationByte(vx, vy));
        }

    auto histogram = [&](int i, int j, int bins[4]) {
        bins[0] = bins[1] = bins[2] = bins[3] = 0;
        grid.forNeighbours(i, j, [&](int a, int b) { ++bins[orientation[a * grid.cols + b] / 64]; });
    };
    auto mostlyInvalid = [&](int i, int j) {
        int inGrid = 0, invalid = 0;
        grid.forNeighbours(i, j, [&](int a, int b) {
            ++inGrid;
            invalid += !valid[a * grid.cols + b];
        });
        return inGrid / 3 < invalid;
    };

    for (int i = 0; i < grid.rows; ++i)
        for (int j = 0; j < grid.cols; ++j) {
            const int k = i * grid.cols + j;
            if (!valid[k] || mask[at(grid.centreX(j), grid.centreY(i))] != 1)
                continue;
            int bins[4];
            histogram(i, j, bins);
            const int smallest = *std::min_element(bins, bins + 4);
            const int largest = *std::max_element(bins, bins + 4);
            if (smallest >= 10 && largest <= 40)
                value[k] = static_cast<int>(smallest * 1.3991769547325104);
        }
    for (int i = 0; i < grid.rows; ++i)
        for (int j = 0; j < grid.cols; ++j)
            if (value[i * grid.cols + j] && mostlyInvalid(i, j))
                value[i * grid.cols + j] = 0;

    bool anyPeak = false;
    for (int i = 0; i < grid.rows; ++i)
        for (int j = 0; j < grid.cols; ++j) {
            const int k = i * grid.cols + j;
            const int v = value[k];
            if (!v)
                continue;
            bool peak = true;
            grid.forNeighbours(i, j, [&](int a, int b) {
                const int n = a * grid.cols + b;
                if (n != k && (value[n] > v || (value[n] == v && n < k)))
                    peak = false;
            });
            value[k] = peak ? 255 : 0;
            anyPeak |= peak;
        }

    if (!anyPeak) {
        long bound = 531441;
        int best = -1;
        for (int i = 0; i < grid.rows; ++i)
            for (int j = 0; j < grid.cols; ++j) {
                if (mask[at(grid.centreX(j), grid.centreY(i))] != 1)
                    continue;
                int bins[4];
                histogram(i, j, bins);
                const int f = bins[0] + bins[1] + bins[2] + bins[3];
                const int mean = f / 4;
                double spread = 0;
                for (int bin : bins)
                    spread += static_cast<double>(bin - mean) * (bin - mean);
                const long deviation = static_cast<long>(spread / f / f * 1000);
                if (deviation < bound) {
                    bound = deviation;
                    best = i * grid.cols + j;
                }
            }
        if (best >= 0 && !mostlyInvalid(best / grid.cols, best % grid.cols))
            value[best] = 255;
    }

    for (int k = 0; k < blocks; ++k)
        if (value[k] == 255)
            return {true, grid.centreX(k % grid.cols), grid.centreY(k / grid.cols)};
    return {};
}

} // namespace vz::rollcam
