#include "mosaic/rollcam/stitch_stages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace vz::rollcam {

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

namespace {

// Columns first..last of a row hold its dark pixels (none when first > last).
struct Span {
    int first, last;
    bool empty() const { return first > last; }
};

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Whether any of the 16 bytes at p is dark.
inline bool anyDark(const unsigned char* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    const Bytes16 dark = v < static_cast<unsigned char>(kDarkBelow);
    std::uint64_t halves[2];
    std::memcpy(halves, &dark, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The dark span of a row, found 16 bytes at a time from either end.
Span darkSpan(const unsigned char* row, int width)
{
    int first = 0;
    while (first + 16 <= width && !anyDark(row + first))
        first += 16;
    while (first < width && row[first] >= kDarkBelow)
        ++first;
    if (first == width)
        return {width, -1};
    int last = width - 1;
    while (last - 15 > first && !anyDark(row + last - 15))
        last -= 16;
    while (row[last] >= kDarkBelow)
        --last;
    return {first, last};
}

} // namespace

void buildFrameMask(const unsigned char* frame, int width, int height, std::uint16_t* columnSums,
                    unsigned char* count, unsigned char* mask, Box* maskBox)
{
    Box box{width, height, -1, -1};
    // Column sums of dark pixels over the rows of the window, kept running from
    // row to row: a row changes them only over its dark span, and the window's
    // count is 0 beyond the spans of its rows widened by the radius. A roll's
    // frame is dark only in its contact strip, so most of each row is skipped.
    std::vector<Span> spans(static_cast<std::size_t>(height));
    auto addRow = [&](int y, int sign) {
        const Span sp = spans[static_cast<std::size_t>(y)];
        const unsigned char* row = frame + static_cast<long>(y) * width;
        for (int x = sp.first; x <= sp.last; ++x)
            columnSums[x] = static_cast<std::uint16_t>(columnSums[x] + sign * (row[x] < kDarkBelow));
    };
    std::fill(columnSums, columnSums + width, 0);
    for (int y = 0; y <= std::min(kBoxRadius, height - 1); ++y) {
        spans[static_cast<std::size_t>(y)] = darkSpan(frame + static_cast<long>(y) * width, width);
        addRow(y, 1);
    }
    // Window sums over columns by doubling: sums of 2, 4, 8 and 16 neighbouring
    // column sums, then one more column, over the window's stretch of the row
    // padded with the radius on each side (zeros beyond the image). Every step is
    // a plain vector loop.
    const int padded = width + 2 * kBoxRadius;
    std::vector<std::uint16_t> work(static_cast<std::size_t>(padded) * 2 + 32, 0);
    std::uint16_t* base = work.data();          // the padded column sums
    std::uint16_t* sums = work.data() + padded + 16; // running window sums
    for (int y = 0; y < height; ++y) {
        if (y > 0) {
            const int enter = y + kBoxRadius, leave = y - kBoxRadius - 1;
            if (enter < height) {
                spans[static_cast<std::size_t>(enter)] =
                    darkSpan(frame + static_cast<long>(enter) * width, width);
                addRow(enter, 1);
            }
            if (leave >= 0)
                addRow(leave, -1);
        }
        unsigned char* countRow = count + static_cast<long>(y) * width;
        unsigned char* maskRow = mask + static_cast<long>(y) * width;
        Span dark{width, -1};
        for (int v = std::max(0, y - kBoxRadius); v <= std::min(height - 1, y + kBoxRadius); ++v) {
            const Span sp = spans[static_cast<std::size_t>(v)];
            if (!sp.empty())
                dark = {std::min(dark.first, sp.first), std::max(dark.last, sp.last)};
        }
        if (dark.empty()) {
            std::memset(countRow, 0, static_cast<std::size_t>(width));
            std::memset(maskRow, 0, static_cast<std::size_t>(width));
            continue;
        }
        // Outputs x0..x1 read the column sums from x0 - radius to x1 + radius.
        const int x0 = std::max(0, dark.first - kBoxRadius);
        const int x1 = std::min(width - 1, dark.last + kBoxRadius);
        const int n = x1 - x0 + 1;
        std::fill(base, base + n + 2 * kBoxRadius, 0);
        const int from = std::max(0, x0 - kBoxRadius), to = std::min(width - 1, x1 + kBoxRadius);
        std::copy(columnSums + from, columnSums + to + 1, base + (from - (x0 - kBoxRadius)));
        // sums[i] = base[i] + ... + base[i + span - 1], for span 2, 4, 8, 16.
        for (int i = 0; i < n + 15; ++i)
            sums[i] = static_cast<std::uint16_t>(base[i] + base[i + 1]);
        for (int i = 0; i < n + 13; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + sums[i + 2]);
        for (int i = 0; i < n + 9; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + sums[i + 4]);
        for (int i = 0; i < n + 1; ++i)
            sums[i] = static_cast<std::uint16_t>(sums[i] + sums[i + 8]);
        std::memset(countRow, 0, static_cast<std::size_t>(x0));
        std::memset(maskRow, 0, static_cast<std::size_t>(x0));
        std::memset(countRow + x1 + 1, 0, static_cast<std::size_t>(width - 1 - x1));
        std::memset(maskRow + x1 + 1, 0, static_cast<std::size_t>(width - 1 - x1));
        for (int i = 0; i < n; ++i) {
            // At most 17 x 17 = 289: a signed 16-bit minimum suffices.
            const std::int16_t c = std::min<std::int16_t>(
                static_cast<std::int16_t>(sums[i] + base[i + 2 * kBoxRadius]), 255);
            countRow[x0 + i] = static_cast<unsigned char>(c);
            maskRow[x0 + i] = c >= kMaskMinCount ? kFrameMaskOn : 0;
        }
        if (maskBox) {
            const void* first = std::memchr(maskRow + x0, kFrameMaskOn, static_cast<std::size_t>(n));
            if (first) {
                const auto* last = static_cast<const unsigned char*>(
                    memrchr(maskRow + x0, kFrameMaskOn, static_cast<std::size_t>(n)));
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

long classifyAndBlendOutside(const unsigned char* frame, const unsigned char* mask,
                             unsigned char* accumulated, unsigned char* label, long pixels,
                             unsigned char* working, unsigned char* output)
{
    long overlap = 0;
    for (long i = 0; i < pixels; ++i) {
        const unsigned char l = static_cast<unsigned char>(mask[i] + accumulated[i]);
        const unsigned char f = frame[i], w = working[i];
        label[i] = l;
        accumulated[i] = accumulated[i] | (l == kNewInFrame);
        overlap += l == kInBoth;
        working[i] = l == kNewInFrame ? f : (l == kBackground ? std::min(w, f) : w);
    }
    if (output)
        std::memcpy(output, working, static_cast<std::size_t>(pixels));
    return overlap;
}

void blendDarker(const unsigned char* frame, long pixels, unsigned char* working,
                 unsigned char* output)
{
    for (long i = 0; i < pixels; ++i) {
        const unsigned char w = std::min(working[i], frame[i]);
        working[i] = w;
        output[i] = w;
    }
}

namespace {

constexpr double kDiagonal = 1.4142135623730951;

// The distances to label 1 and label 2 in the two lanes of one vector. Lanes
// are added and compared apart, so each holds the value a scalar pass gives.
using DistancePair = double __attribute__((vector_size(16)));

inline double lowest(double a, double b) { return std::min(a, b); }
inline DistancePair lowest(DistancePair a, DistancePair b) { return b < a ? b : a; }

// Rows that run together in one pass.
constexpr int kRowsAtOnce = 4;

// The ring lets the passes read neighbours outside the box; as a far value it
// stands for paths no overlap pixel needs (a shortest path stays inside the
// bounding box of its two ends).
Box withRing(const Box& box, int width, int height) { return grow(box, 1, width, height); }

Box interior(const Box& box, int width, int height)
{
    return {std::max(1, box.left), std::max(1, box.top), std::min(width - 2, box.right),
            std::min(height - 2, box.bottom)};
}

// Forward and backward passes over the interior box `in`, whose rows with their
// ring columns get their start values from `startRow` just before the forward
// pass first reads them, and go to `finishRow` as soon as the backward pass is
// done with them: both while the rows are still in cache. Rows of `d` lie
// `width` elements apart.
// A pixel needs its row's previous pixel and three of the row before, so a few
// rows run together, each two columns behind the one before it: their chains of
// minima are independent and the processor overlaps them. The values are those
// of a plain raster pass.
template <class D, class StartRow, class FinishRow>
void chamferPasses(D* d, long width, const Box& in, StartRow startRow, FinishRow finishRow)
{
    const int x0 = in.left, y0 = in.top, x1 = in.right, y1 = in.bottom;
    auto forward = [&](D* row, int x) {
        const D* up = row - width;
        row[x] = lowest(lowest(lowest(row[x], up[x - 1] + kDiagonal), lowest(up[x] + 1.0, up[x + 1] + kDiagonal)),
                        row[x - 1] + 1.0);
    };
    auto backward = [&](D* row, int x) {
        const D* down = row + width;
        row[x] = lowest(lowest(lowest(row[x], down[x + 1] + kDiagonal), lowest(down[x] + 1.0, down[x - 1] + kDiagonal)),
                        row[x + 1] + 1.0);
    };
    // Where every row of a full group has its column inside the box, the
    // steps run without bounds checks.
    constexpr int lag = 2 * (kRowsAtOnce - 1);
    startRow(y0 - 1);
    for (int y = y0; y <= y1; y += kRowsAtOnce) {
        const int rows = std::min(kRowsAtOnce, y1 - y + 1);
        for (int k = 0; k < rows; ++k)
            startRow(y + k);
        D* first = d + static_cast<long>(y) * width;
        auto checkedStep = [&](int step) {
            for (int k = 0; k < rows; ++k) {
                const int x = step - 2 * k;
                if (x >= x0 && x <= x1)
                    forward(first + static_cast<long>(k) * width, x);
            }
        };
        int step = x0;
        if (rows == kRowsAtOnce) {
            for (; step < x0 + lag; ++step)
                checkedStep(step);
            for (; step <= x1; ++step)
                for (int k = 0; k < kRowsAtOnce; ++k)
                    forward(first + static_cast<long>(k) * width, step - 2 * k);
        }
        for (; step <= x1 + 2 * (rows - 1); ++step)
            checkedStep(step);
    }
    startRow(y1 + 1);
    finishRow(y1 + 1);
    for (int y = y1; y >= y0; y -= kRowsAtOnce) {
        const int rows = std::min(kRowsAtOnce, y - y0 + 1);
        D* first = d + static_cast<long>(y) * width;
        auto checkedStep = [&](int step) {
            for (int k = 0; k < rows; ++k) {
                const int x = step + 2 * k;
                if (x >= x0 && x <= x1)
                    backward(first - static_cast<long>(k) * width, x);
            }
        };
        int step = x1;
        if (rows == kRowsAtOnce) {
            for (; step > x1 - lag; --step)
                checkedStep(step);
            for (; step >= x0; --step)
                for (int k = 0; k < kRowsAtOnce; ++k)
                    backward(first - static_cast<long>(k) * width, step + 2 * k);
        }
        for (; step >= x0 - 2 * (rows - 1); --step)
            checkedStep(step);
        for (int k = 0; k < rows; ++k)
            finishRow(y - k);
    }
    finishRow(y0 - 1);
}

// Start values over `box` and its ring, then both passes over its interior,
// each finished row of the ring box handed to `finishRow` (image row, its
// values from the ring's first column on). `distance` holds the rows from
// `origin`'s row on, `stride` elements apart, each from `origin`'s column on.
template <class D, class StartValue, class FinishRow>
void chamferIn(D* distance, long stride, const Box& origin, int width, int height,
               const unsigned char* label, const Box& box, StartValue start, FinishRow finishRow)
{
    const Box ring = withRing(box, width, height);
    auto startRow = [&](int y) { // y counted from the origin
        const unsigned char* l = label + static_cast<long>(y + origin.top) * width;
        D* d = distance + y * stride - origin.left;
        for (int x = ring.left; x <= ring.right; ++x)
            d[x] = start(l[x]);
    };
    auto finish = [&](int y) {
        finishRow(y + origin.top, distance + y * stride + (ring.left - origin.left));
    };
    const Box in = interior(box, width, height);
    const Box shifted{in.left - origin.left, in.top - origin.top, in.right - origin.left,
                      in.bottom - origin.top};
    if (isEmpty(in)) {
        for (int y = ring.top; y <= ring.bottom; ++y) {
            startRow(y - origin.top);
            finish(y - origin.top);
        }
        return;
    }
    chamferPasses(distance, stride, shifted, startRow, finish);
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
    chamferIn(distance, width, Box{0, 0, width - 1, height - 1}, width, height, label, box,
              [&](unsigned char l) { return l == value ? 0.0 : far; }, [](int, const double*) {});
}

Box chamferDistancePairIn(const unsigned char* label, int width, int height, Box box,
                          double* pairs, const PairRowSink& finishRow)
{
    const double far = static_cast<double>(width) + height;
    // Start values by label, looked up rather than branched on.
    const DistancePair start[4] = {{far, far}, {0.0, far}, {far, 0.0}, {far, far}};
    const Box ring = withRing(box, width, height);
    chamferIn(
        reinterpret_cast<DistancePair*>(pairs), ring.right - ring.left + 1, ring, width, height,
        label, box, [&](unsigned char l) { return start[l & 3]; },
        [&](int y, const DistancePair* row) {
            if (finishRow)
                finishRow(y, reinterpret_cast<const double*>(row));
        });
    return ring;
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
constexpr int kKeepMosaicAt = 108; // and below: share 1
constexpr int kTakeFrameAt = 148;  // and above: share 0

} // namespace

double blendAlpha(int weight) { return kBlendTable[static_cast<unsigned>(weight) & 255u]; }

void blendWeights(const unsigned char* label, const double* d1, const double* d2, long pixels,
                  unsigned char* weight)
{
    for (long i = 0; i < pixels; ++i) {
        if (label[i] != kInBoth)
            continue;
        weight[i] = seamWeight(d1[i], d2[i]);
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

bool blendByDistances(const unsigned char* frame, const unsigned char* label, const double* pairs,
                      long pixels, int x0, int y, const Box& sure1, const Box& sure2,
                      const unsigned char* working, unsigned char* out)
{
    // The boxes in locals (stores through `out` could alias them); the margins
    // to the top and bottom hold for the whole row.
    const Box b1 = sure1, b2 = sure2;
    const int rowMargin1 = std::min(y - b1.top, b1.bottom - y);
    const int rowMargin2 = std::min(y - b2.top, b2.bottom - y);
    for (long i = 0; i < pixels; ++i) {
        if (label[i] != kInBoth)
            continue;
        const double d1 = pairs[2 * i], d2 = pairs[2 * i + 1];
        const int x = x0 + static_cast<int>(i);
        const double m1 = std::min(rowMargin1, std::min(x - b1.left, b1.right - x));
        const double m2 = std::min(rowMargin2, std::min(x - b2.left, b2.right - x));
        const bool known1 = d1 <= m1, known2 = d2 <= m2;
        if (!((known1 && known2) || (known1 && d1 <= m2 - 20.0) || (known2 && d2 <= m1 - 20.0)))
            return false;
        // Away from the seam the share is exactly 1 or 0: the mosaic or the frame.
        const unsigned char t = seamWeight(d1, d2);
        const int f = frame[i];
        if (t <= kKeepMosaicAt)
            out[i] = working[i];
        else if (t >= kTakeFrameAt)
            out[i] = frame[i];
        else
            out[i] = static_cast<unsigned char>(f + static_cast<int>((working[i] - f) * kBlendTable[t]));
    }
    return true;
}

void blendFrame(const unsigned char* frame, const unsigned char* label,
                const unsigned char* weight, long pixels, unsigned char* working)
{
    blendOutside(frame, label, pixels, working);
    blendOverlap(frame, label, weight, pixels, working);
}

} // namespace vz::rollcam
