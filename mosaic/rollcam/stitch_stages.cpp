#include "mosaic/rollcam/stitch_stages.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vz::rollcam {

void buildFrameMask(const unsigned char* frame, int width, int height, std::uint16_t* columnSums,
                    unsigned char* count, unsigned char* mask)
{
    auto darkRow = [&](int y, int sign) {
        const unsigned char* row = frame + static_cast<long>(y) * width;
        for (int x = 0; x < width; ++x)
            columnSums[x] = static_cast<std::uint16_t>(columnSums[x] + sign * (row[x] < kDarkBelow));
    };
    std::fill(columnSums, columnSums + width, 0);
    for (int y = 0; y <= std::min(kBoxRadius, height - 1); ++y)
        darkRow(y, +1);

    for (int y = 0; y < height; ++y) {
        if (y > 0) {
            if (y + kBoxRadius < height)
                darkRow(y + kBoxRadius, +1);
            if (y - kBoxRadius - 1 >= 0)
                darkRow(y - kBoxRadius - 1, -1);
        }
        unsigned char* countRow = count + static_cast<long>(y) * width;
        unsigned char* maskRow = mask + static_cast<long>(y) * width;
        int sum = 0;
        for (int x = 0; x <= std::min(kBoxRadius, width - 1); ++x)
            sum += columnSums[x];
        for (int x = 0; x < width; ++x) {
            int c = std::min(sum, 255);
            countRow[x] = static_cast<unsigned char>(c);
            maskRow[x] = c >= kMaskMinCount ? kFrameMaskOn : 0;
            if (x + kBoxRadius + 1 < width)
                sum += columnSums[x + kBoxRadius + 1];
            if (x - kBoxRadius >= 0)
                sum -= columnSums[x - kBoxRadius];
        }
    }
}

long classifyPixels(const unsigned char* mask, unsigned char* accumulated, unsigned char* label,
                    long pixels)
{
    long overlap = 0;
    for (long i = 0; i < pixels; ++i) {
        unsigned char l = static_cast<unsigned char>(mask[i] + accumulated[i]);
        label[i] = l;
        if (l == kNewInFrame)
            accumulated[i] = 1;
        overlap += l == kInBoth;
    }
    return overlap;
}

namespace {

constexpr double kDiagonal = 1.4142135623730951;

// Forward and backward passes over rows y0..y1 and columns x0..x1 (all interior).
void chamferPasses(double* d, int width, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y) {
        double* row = d + static_cast<long>(y) * width;
        const double* up = row - width;
        for (int x = x0; x <= x1; ++x) {
            double v = row[x];
            v = std::min(v, up[x - 1] + kDiagonal);
            v = std::min(v, up[x] + 1.0);
            v = std::min(v, up[x + 1] + kDiagonal);
            v = std::min(v, row[x - 1] + 1.0);
            row[x] = v;
        }
    }
    for (int y = y1; y >= y0; --y) {
        double* row = d + static_cast<long>(y) * width;
        const double* down = row + width;
        for (int x = x1; x >= x0; --x) {
            double v = row[x];
            v = std::min(v, down[x + 1] + kDiagonal);
            v = std::min(v, down[x] + 1.0);
            v = std::min(v, down[x - 1] + kDiagonal);
            v = std::min(v, row[x + 1] + 1.0);
            row[x] = v;
        }
    }
}

} // namespace

void chamferDistance(const unsigned char* label, int width, int height, unsigned char value,
                     double* distance)
{
    chamferDistanceIn(label, width, height, value, Box{0, 0, width - 1, height - 1}, distance);
}

void chamferDistanceIn(const unsigned char* label, int width, int height, unsigned char value,
                       Box box, double* distance)
{
    const double far = static_cast<double>(width) + height;
    // The ring lets the passes read neighbours outside the box; as a far value it
    // stands for paths no overlap pixel needs (a shortest path stays inside the
    // bounding box of its two ends).
    int left = std::max(0, box.left - 1), top = std::max(0, box.top - 1);
    int right = std::min(width - 1, box.right + 1), bottom = std::min(height - 1, box.bottom + 1);
    for (int y = top; y <= bottom; ++y) {
        const unsigned char* l = label + static_cast<long>(y) * width;
        double* d = distance + static_cast<long>(y) * width;
        for (int x = left; x <= right; ++x)
            d[x] = l[x] == value ? 0.0 : far;
    }
    int x0 = std::max(1, box.left), y0 = std::max(1, box.top);
    int x1 = std::min(width - 2, box.right), y1 = std::min(height - 2, box.bottom);
    if (x0 <= x1 && y0 <= y1)
        chamferPasses(distance, width, x0, y0, x1, y1);
}

Box labelBox(const unsigned char* label, int width, int height, unsigned char value)
{
    Box box{width, height, -1, -1};
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = label + static_cast<long>(y) * width;
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            if (row[x] == value || row[x] == kInBoth) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0) {
            box.left = std::min(box.left, first);
            box.right = std::max(box.right, last);
            box.top = std::min(box.top, y);
            box.bottom = y;
        }
    }
    return box;
}

namespace {

std::array<double, 256> makeBlendTable()
{
    std::array<double, 256> table{};
    for (int t = 0; t < 256; ++t) {
        if (t <= 108)
            table[t] = 1.0;
        else if (t <= 147)
            table[t] = 1.0 - (t - 108) * 0.025;
        else
            table[t] = 0.0;
    }
    return table;
}

const std::array<double, 256> kBlendTable = makeBlendTable();

} // namespace

double blendAlpha(int weight) { return kBlendTable[static_cast<unsigned>(weight) & 255u]; }

void blendWeights(const unsigned char* label, const double* d1, const double* d2, long pixels,
                  unsigned char* weight)
{
    for (long i = 0; i < pixels; ++i) {
        if (label[i] != kInBoth)
            continue;
        double t = std::clamp(d1[i] - d2[i] + 128.0, 0.0, 255.0);
        weight[i] = static_cast<unsigned char>(t);
    }
}

void blendFrame(const unsigned char* frame, const unsigned char* label,
                const unsigned char* weight, long pixels, unsigned char* working)
{
    for (long i = 0; i < pixels; ++i) {
        switch (label[i]) {
        case kNewInFrame:
            working[i] = frame[i];
            break;
        case kInBoth: {
            int f = frame[i];
            double mixed = (working[i] - f) * kBlendTable[weight[i]];
            working[i] = static_cast<unsigned char>(f + static_cast<int>(mixed));
            break;
        }
        default:
            break;
        }
    }
    for (long i = 0; i < pixels; ++i)
        if (label[i] == kBackground)
            working[i] = std::min(working[i], frame[i]);
}

} // namespace vz::rollcam
