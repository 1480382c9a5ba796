#include "scancore/imaging/block_map.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace scancore {
namespace {

struct Measure {
    int mean;
    int deviation;  // mean absolute deviation
};

Measure measure(const std::uint8_t* image, int stride, int x0, int y0, int w, int h, int step) {
    int sum = 0, n = 0;
    for (int y = y0; y < y0 + h; y += step)
        for (int x = x0; x < x0 + w; x += step, ++n)
            sum += image[y * stride + x];
    const int mean = n ? sum / n : 0;
    int dev = 0;
    for (int y = y0; y < y0 + h; y += step)
        for (int x = x0; x < x0 + w; x += step)
            dev += std::abs(image[y * stride + x] - mean);
    return {mean, n ? dev / n : 0};
}

// Ridges give a block texture; a finger pressed hard may be dark with faint ridges.
std::int8_t classify(const Measure& m, int level) {
    const int darker = level - m.mean;
    if (m.deviation >= 28)
        return 3;
    if (m.deviation >= 16)
        return 2;
    if (m.deviation >= 9 || (darker >= 48 && m.deviation >= 4))
        return 1;
    return 0;
}

// The same measure for one 8 x 8 block, written so that the compiler can keep it in registers.
Measure measureBlock(const std::uint8_t* image, int stride, int x0, int y0) {
    const std::uint8_t* p = image + static_cast<std::size_t>(y0) * stride + x0;
    int sum = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
            sum += p[y * stride + x];
    const int mean = sum / (kBlock * kBlock);
    int dev = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
            dev += std::abs(p[y * stride + x] - mean);
    return {mean, dev / (kBlock * kBlock)};
}

bool coarseHit(const Measure& m, int level) { return m.deviation >= 6 || level - m.mean >= 32; }

} // namespace

int BlockMap::foreground() const {
    return static_cast<int>(std::count_if(cells.begin(), cells.end(), [](std::int8_t c) { return c > 0; }));
}

int backgroundLevel(const std::uint8_t* image, int w, int h) {
    if (!image || w < 200 || h < 200)
        return 0;
    const int spots[9][2] = {{8, 8},          {w - 40, h / 2}, {w - 40, h - 40},
                             {8, h / 2},      {8, h - 40},     {w / 2, 8},
                             {w - 40, 8},     {w / 2, h - 40}, {w / 2, h / 2}};
    std::array<int, 9> values{};
    for (int s = 0; s < 9; ++s) {
        std::array<int, 256> histogram{};
        int sum = 0;
        for (int y = spots[s][1]; y < spots[s][1] + 32; ++y)
            for (int x = spots[s][0]; x < spots[s][0] + 32; ++x) {
                int v = image[y * w + x];
                ++histogram[v];
                sum += v;
            }
        const int mean = sum / 1024;
        int upperSum = 0, upperCount = 0, top = 0;
        for (int v = 0; v < 256; ++v) {
            if (v >= mean) {
                upperSum += v * histogram[v];
                upperCount += histogram[v];
            }
            if (histogram[v] >= 10)
                top = v;
        }
        const int upperMean = upperCount ? upperSum / upperCount : mean;
        values[s] = (upperMean + top) / 2;
    }
    std::sort(values.begin(), values.end());
    return (values[8] + values[7]) / 2;
}

BlockAnalysis analyzeBlocks(const std::uint8_t* image, int width, int height, int level, BlockMap& map) {
    map.columns = width / kBlock;
    map.rows = height / kBlock;
    map.cells.assign(static_cast<std::size_t>(map.columns) * map.rows, 0);
    if (!image || map.columns == 0 || map.rows == 0)
        return {};

    // Coarse cells first; only blocks in and next to a coarse hit are classified.
    const int cc = (width + kCoarseCell - 1) / kCoarseCell, cr = (height + kCoarseCell - 1) / kCoarseCell;
    std::vector<char> hit(static_cast<std::size_t>(cc) * cr, 0);
    for (int y = 0; y < cr; ++y)
        for (int x = 0; x < cc; ++x) {
            int x0 = x * kCoarseCell, y0 = y * kCoarseCell;
            int w = std::min(kCoarseCell, width - x0), h = std::min(kCoarseCell, height - y0);
            hit[y * cc + x] = coarseHit(measure(image, width, x0, y0, w, h, 2), level);
        }
    const int perCell = kCoarseCell / kBlock;
    for (int by = 0; by < map.rows; ++by) {
        for (int bx = 0; bx < map.columns; ++bx) {
            const int cx = bx / perCell, cy = by / perCell;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    int x = cx + dx, y = cy + dy;
                    near = x >= 0 && y >= 0 && x < cc && y < cr && hit[y * cc + x];
                }
            if (near)
                map(bx, by) = classify(measureBlock(image, width, bx * kBlock, by * kBlock), level);
        }
    }
    // Border blocks count only with a finger block inside the map next to them.
    for (int by = 0; by < map.rows; ++by)
        for (int bx = 0; bx < map.columns; ++bx) {
            if (bx != 0 && by != 0 && bx != map.columns - 1 && by != map.rows - 1)
                continue;
            if (map.at(bx, by) <= 0)
                continue;
            int ix = bx == 0 ? 1 : (bx == map.columns - 1 ? bx - 1 : bx);
            int iy = by == 0 ? 1 : (by == map.rows - 1 ? by - 1 : by);
            if (map.at(ix, iy) <= 0)
                map(bx, by) = 0;
        }
    return countBlocks(map);
}

BlockAnalysis countBlocks(const BlockMap& map) {
    BlockAnalysis result;
    result.foreground = map.foreground();
    std::vector<char> seen(map.cells.size(), 0);
    std::vector<int> stack;
    for (int start = 0; start < static_cast<int>(map.cells.size()); ++start) {
        if (map.cells[start] <= 0 || seen[start])
            continue;
        int size = 0;
        stack.assign(1, start);
        seen[start] = 1;
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            ++size;
            int x = i % map.columns, y = i / map.columns;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (map.at(nx, ny) <= 0)
                        continue;
                    int n = ny * map.columns + nx;
                    if (!seen[n]) {
                        seen[n] = 1;
                        stack.push_back(n);
                    }
                }
        }
        if (size >= kCoherentBlocks)
            ++result.contiguity;
    }
    return result;
}

vz::Rect fingerBox(const BlockMap& map) {
    vz::Rect box{map.columns, map.rows, 0, 0};
    for (int y = 0; y < map.rows; ++y)
        for (int x = 0; x < map.columns; ++x)
            if (map.at(x, y) > 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    if (vz::halfopen::isEmpty(box))
        return {};
    return box;
}

int eraseIsolated(BlockMap& map) {
    std::vector<std::int8_t> out = map.cells;
    int cleared = 0;
    for (int y = 0; y < map.rows; ++y)
        for (int x = 0; x < map.columns; ++x) {
            if (map.at(x, y) <= 0)
                continue;
            bool neighbour = false;
            for (int dy = -1; dy <= 1 && !neighbour; ++dy)
                for (int dx = -1; dx <= 1 && !neighbour; ++dx)
                    neighbour = (dx || dy) && map.at(x + dx, y + dy) > 0;
            if (!neighbour) {
                out[y * map.columns + x] = 0;
                ++cleared;
            }
        }
    map.cells.swap(out);
    return cleared;
}

} // namespace scancore
