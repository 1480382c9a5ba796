#include "mosaic/rollcam/stitch_stages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace vz::rollcam {

Box unite(const Box& a, const Box& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Box intersect(const Box& a, const Box& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Box grow(const Box& b, int by, int width, int height)
{
    return {std::max(0, b.left - by), std::max(0, b.top - by), std::min(width - 1, b.right + by),
            std::min(height - 1, b.bottom + by)};
}

void buildFrameMask(const unsigned char* frame, int width, int height, std::uint16_t* columnSums,
                    unsigned char* count, unsigned char* mask, Box* maskBox)
{
    Box box{width, height, -1, -1};
    // Column sums of dark pixels over the rows of the window, kept running from
    // row to row; then, per row, window sums over columns from a prefix sum.
    std::fill(columnSums, columnSums + width, 0);
    for (int y = 0; y <= std::min(kBoxRadius, height - 1); ++y) {
        const unsigned char* row = frame + static_cast<long>(y) * width;
        for (int x = 0; x < width; ++x)
            columnSums[x] = static_cast<std::uint16_t>(columnSums[x] + (row[x] < kDarkBelow));
    }
    // Window sums over columns by doubling: sums of 2, 4, 8 and 16 neighbouring
    // column sums, then one more column, over a row padded with the radius in
    // zeros on each side. Every step is a plain vector loop.
    const int padded = width + 2 * kBoxRadius;
    std::vector<std::uint16_t> work(static_cast<std::size_t>(padded) * 2 + 32, 0);
    std::uint16_t* base = work.data();          // the padded column sums
    std::uint16_t* sums = work.data() + padded + 16; // running window sums
    for (int y = 0; y < height; ++y) {
        if (y > 0) {
            const int enter = y + kBoxRadius, leave = y - kBoxRadius - 1;
            const unsigned char* in = enter < height ? frame + static_cast<long>(enter) * width : nullptr;
            const unsigned char* out = leave >= 0 ? frame + static_cast<long>(leave) * width : nullptr;
            if (in && out) {
                for (int x = 0; x < width; ++x)
                    columnSums[x] = static_cast<std::uint16_t>(columnSums[x] + (in[x] < kDarkBelow) -
                                                               (out[x] < kDarkBelow));
            } else if (in) {
                for (int x = 0; x < width; ++x)
                    columnSums[x] = static_cast<std::uint16_t>(columnSums[x] + (in[x] < kDarkBelow));
            } else if (out) {
                for (int x = 0; x < width; ++x)
                    columnSums[x] = static_cast<std::uint16_t>(columnSums[x] - (out[x] < kDarkBelow));
            }
        }
        std::copy(columnSums, columnSums + width, base + kBoxRadius);
        // sums[i] = base[i] + ... + base[i + span - 1], for span 2, 4, 8, 16.
        const int n = width; // outputs needed: windows starting at 0 .. width - 1
        for (int i = 0; i < n + 15; ++i)
            sums[i] = static_cast<std::uint16_t>(base[i] + base[i + 1]);
        for (int i = 0; i < n + 13; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + sums[i + 2]);
        for (int i = 0; i < n + 9; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + sums[i + 4]);
        for (int i = 0; i < n + 1; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + sums[i + 8]);
        unsigned char* countRow = count + static_cast<long>(y) * width;
        unsigned char* maskRow = mask + static_cast<long>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int c = std::min(sums[x] + base[x + 2 * kBoxRadius], 255);
            countRow[x] = static_cast<unsigned char>(c);
            maskRow[x] = c >= kMaskMinCount ? kFrameMaskOn : 0;
        }
        if (maskBox) {
            const void* first = std::memchr(maskRow, kFrameMaskOn, width);
            if (first) {
                const auto* last = static_cast<const unsigned char*>(memrchr(maskRow, kFrameMaskOn, width));
                box = unite(box, Box{static_cast<int>(static_cast<const unsigned char*>(first) - maskRow), y,
                                     static_cast<int>(last - maskRow), y});
            }
        }
    }
    if (maskBox)
        *maskBox = box;
}

long classifyPixels(const unsigned char* mask, unsigned char* accumulated, unsigned char* label,
                    long pixels)
{
    long overlap = 0;
    for (long i = 0; i < pixels; ++i) {
        const unsigned char l = static_cast<unsigned char>(mask[i] + accumulated[i]);
        label[i] = l;
        accumulated[i] = accumulated[i] | (l == kNewInFrame);
        overlap += l == kInBoth;
    }
    return overlap;
}

namespace {

constexpr double kDiagonal = 1.4142135623730951;

// Forward and backward passes over rows y0..y1 and columns x0..x1 (all interior).
constexpr int kRowsAtOnce = 4;

// Forward and backward passes over rows y0..y1 and columns x0..x1 (all interior).
// A pixel needs its row's previous pixel and three of the row before, so a few
// rows run together, each two columns behind the one before it: their chains of
// minima are independent and the processor overlaps them. The values are those
// of a plain raster pass.
void chamferPasses(double* d, int width, int x0, int y0, int x1, int y1)
{
    auto forward = [&](double* row, int x) {
        const double* up = row - width;
        row[x] = std::min(std::min(std::min(row[x], up[x - 1] + kDiagonal), std::min(up[x] + 1.0, up[x + 1] + kDiagonal)),
                          row[x - 1] + 1.0);
    };
    auto backward = [&](double* row, int x) {
        const double* down = row + width;
        row[x] = std::min(std::min(std::min(row[x], down[x + 1] + kDiagonal), std::min(down[x] + 1.0, down[x - 1] + kDiagonal)),
                          row[x + 1] + 1.0);
    };
    for (int y = y0; y <= y1; y += kRowsAtOnce) {
        const int rows = std::min(kRowsAtOnce, y1 - y + 1);
        double* first = d + static_cast<long>(y) * width;
        for (int step = x0; step <= x1 + 2 * (rows - 1); ++step)
            for (int k = 0; k < rows; ++k) {
                const int x = step - 2 * k;
                if (x >= x0 && x <= x1)
                    forward(first + static_cast<long>(k) * width, x);
            }
    }
    for (int y = y1; y >= y0; y -= kRowsAtOnce) {
        const int rows = std::min(kRowsAtOnce, y - y0 + 1);
        double* first = d + static_cast<long>(y) * width;
        for (int step = x1; step >= x0 - 2 * (rows - 1); --step)
            for (int k = 0; k < rows; ++k) {
                const int x = step + 2 * k;
                if (x >= x0 && x <= x1)
                    backward(first - static_cast<long>(k) * width, x);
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

void blendOutside(const unsigned char* frame, const unsigned char* label, long pixels,
                  unsigned char* working)
{
    for (long i = 0; i < pixels; ++i) {
        const unsigned char l = label[i], f = frame[i], w = working[i];
        // New: the frame; outside both: the darker one; rolled before (and the
        // overlap, done apart): the mosaic.
        working[i] = l == kNewInFrame ? f : (l == kBackground ? std::min(w, f) : w);
    }
}

void blendOverlap(const unsigned char* frame, const unsigned char* label,
                  const unsigned char* weight, long pixels, unsigned char* working)
{
    for (long i = 0; i < pixels; ++i) {
        if (label[i] != kInBoth)
            continue;
        const int f = frame[i];
        const double mixed = (working[i] - f) * kBlendTable[weight[i]];
        working[i] = static_cast<unsigned char>(f + static_cast<int>(mixed));
    }
}

void blendFrame(const unsigned char* frame, const unsigned char* label,
                const unsigned char* weight, long pixels, unsigned char* working)
{
    blendOutside(frame, label, pixels, working);
    blendOverlap(frame, label, weight, pixels, working);
}

} // namespace vz::rollcam
