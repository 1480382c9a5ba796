#include "scancore/driver/finger_filter.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace scancore {
namespace {

void smoothRows(std::uint8_t* image, int width, int height) {
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = image + static_cast<std::size_t>(y) * width;
        for (int x = 0; x + 1 < width; ++x)
            p[x] = static_cast<std::uint8_t>((p[x] + p[x + 1]) >> 1);
    }
}

void clampAround(std::uint8_t* image, std::size_t pixels, int centre, int spread) {
    const int lo = std::max(0, centre - spread), hi = std::min(255, centre + spread);
    for (std::size_t i = 0; i < pixels; ++i)
        image[i] = static_cast<std::uint8_t>(std::clamp<int>(image[i], lo, hi));
}

// Which corner of a background block its finger neighbours cut off, so the outline
// follows the block diagonals.
enum class Corner { None, LowerRight, LowerLeft, UpperLeft, UpperRight };

Corner fingerCorner(const BlockMap& map, int bx, int by) {
    const bool right = map.at(bx + 1, by) > 0, left = map.at(bx - 1, by) > 0;
    const bool below = map.at(bx, by + 1) > 0, above = map.at(bx, by - 1) > 0;
    if (right && below)
        return Corner::LowerRight;
    if (left && below)
        return Corner::LowerLeft;
    if (left && above)
        return Corner::UpperLeft;
    if (right && above)
        return Corner::UpperRight;
    return Corner::None;
}

bool inCorner(Corner corner, int x, int y) {
    switch (corner) {
    case Corner::LowerRight: return x + y >= kBlock;
    case Corner::LowerLeft: return y - x >= 1;
    case Corner::UpperLeft: return x + y <= kBlock - 2;
    case Corner::UpperRight: return x - y >= 1;
    default: return false;
    }
}

} // namespace

void fadeToBackground(std::uint8_t* image, int stride, int x0, int y0, int x1, int y1, int level, int shift) {
    const int keep = level - (level >> shift);
    for (int y = std::max(0, y0); y < y1; ++y) {
        std::uint8_t* p = image + static_cast<std::size_t>(y) * stride;
        for (int x = std::max(0, x0); x < x1; ++x)
            p[x] = static_cast<std::uint8_t>(std::clamp((p[x] >> shift) + keep, 0, 255));
    }
}

void FingerFilter::run(std::uint8_t* image, int width, int height, int level) {
    BlockMap map;
    BlockAnalysis a = analyzeBlocks(image, width, height, level, map);
    run(image, width, height, level, map, a);
}

void FingerFilter::run(std::uint8_t* image, int width, int height, int level, BlockMap& map, BlockAnalysis a) {
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    const int g = a.foreground, contiguity = a.contiguity;
    const int faded = level - 1;

    const bool noFinger = contiguity == 0 || g < 100 || level <= 20 || g + level < 150 ||
                          (level < 160 && g < 800 && contiguity >= 2);
    if (noFinger) {
        smoothRows(image, width, height);
        int shift = (level <= 20 && g > 500 && contiguity < 3) ? 1 : 3;
        fadeToBackground(image, width, 0, 0, width, height, faded, shift);
        clampAround(image, pixels, faded, 23);
        previous_ = BlockMap{};
        return;
    }
    if (level < 100 && g < 400) {
        smoothRows(image, width, height);
        fadeToBackground(image, width, 0, 0, width, height, faded, 3);
        previous_ = BlockMap{};
        return;
    }

    vz::Rect box = fingerBox(map);  // in blocks, right and bottom outside
    auto rowCount = [&](int row) {
        int n = 0;
        for (int x = 0; x < map.columns; ++x)
            n += map.at(x, row) > 0;
        return n;
    };
    if ((vz::halfopen::width(box) < 61 || (rowCount(0) <= 30 && rowCount(69) <= 30)) && level > 253) {
        // A bright frame with strong banding across its centre is left as it is.
        int lo = 1 << 30, hi = 0;
        const int cx = width / 2 - 50, cy = height / 2 - 50;
        for (int i = 0; i < 11; ++i) {
            int y = std::min(height - 1, cy + i * 10), sum = 0;
            for (int x = cx; x < cx + 100; ++x)
                sum += image[static_cast<std::size_t>(y) * width + x];
            lo = std::min(lo, sum);
            hi = std::max(hi, sum);
        }
        if (hi - lo > 6000)
            return;
    }

    eraseIsolated(map);
    a = countBlocks(map);
    box = fingerBox(map);
    if (previous_.cells.size() == map.cells.size()) {
        int changed = 0;
        for (std::size_t i = 0; i < map.cells.size(); ++i)
            changed += (map.cells[i] > 0) != (previous_.cells[i] > 0);
        if (changed < 2 * (vz::halfopen::height(box) + vz::halfopen::width(box)) || changed < a.foreground / 6) {
            for (std::size_t i = 0; i < map.cells.size(); ++i)
                if (map.cells[i] <= 0 && previous_.cells[i] > 0)
                    map.cells[i] = previous_.cells[i];
            box = fingerBox(map);
        }
    }
    previous_ = map;
    if (vz::halfopen::isEmpty(box))
        return;

    const int px0 = box.left * kBlock, py0 = box.top * kBlock;
    const int px1 = std::min(width, box.right * kBlock), py1 = std::min(height, box.bottom * kBlock);
    fadeToBackground(image, width, 0, 0, width, py0, level, 3);
    fadeToBackground(image, width, 0, py1, width, height, level, 3);
    fadeToBackground(image, width, 0, py0, px0, py1, level, 3);
    fadeToBackground(image, width, px1, py0, width, py1, level, 3);

    const FingerMask mask = buildMask(map, box, px0, py0, px1, py1);
    const int brightest = applyMask(mask, image + static_cast<std::size_t>(py0) * width + px0, width, level);
    if (brightest < level) {
        const int raise = (level - brightest + 16) + ((128 - std::abs(128 - level)) * 8 / 128);
        raiseFinger(mask, image + static_cast<std::size_t>(py0) * width + px0, width, raise, level);
    }
}

FingerFilter::FingerMask FingerFilter::buildMask(const BlockMap& map, const vz::Rect& box, int px0, int py0,
                                                 int px1, int py1) {
    FingerMask mask{px1 - px0, py1 - py0, px1 - px0 + 2, nullptr};
    mask_.assign(static_cast<std::size_t>(mask.stride) * (mask.height + 2), 0);
    std::uint8_t* pixels = mask_.data() + mask.stride + 1;
    mask.finger = pixels;
    for (int by = box.top; by < box.bottom; ++by)
        for (int bx = box.left; bx < box.right; ++bx) {
            const bool finger = map.at(bx, by) > 0;
            const Corner corner = finger ? Corner::None : fingerCorner(map, bx, by);
            if (!finger && corner == Corner::None)
                continue;
            for (int y = 0; y < kBlock && by * kBlock + y < py1; ++y) {
                std::uint8_t* row = pixels + static_cast<std::size_t>(by * kBlock + y - py0) * mask.stride +
                                    (bx * kBlock - px0);
                for (int x = 0; x < kBlock && bx * kBlock + x < px1; ++x)
                    if (finger || inCorner(corner, x, y))
                        row[x] = 1;
            }
        }
    return mask;
}

int FingerFilter::applyMask(const FingerMask& mask, std::uint8_t* image, int stride, int level) {
    // Background pixels fade, those next to a finger pixel (edge pixels) meet the
    // background halfway, finger pixels stay; the border of zeros around the mask stands
    // for the background outside the box.
    const unsigned background = static_cast<unsigned>(level), keep = background - background / 8;
    const int width = mask.width;
    std::uint8_t brightest = 0;
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* m = mask.finger + static_cast<std::size_t>(y) * mask.stride;
        const std::uint8_t* above = m - mask.stride;
        const std::uint8_t* below = m + mask.stride;
        std::uint8_t* p = image + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned v = p[x];
            const bool finger = m[x] != 0;
            const bool edge = (m[x - 1] | m[x + 1] | above[x] | below[x]) != 0;
            const unsigned faded = edge ? (v + background) / 2 : v / 8 + keep;
            p[x] = static_cast<std::uint8_t>(finger ? v : faded);
            brightest = std::max<std::uint8_t>(brightest, finger ? v : 0);
        }
    }
    return brightest;
}

void FingerFilter::raiseFinger(const FingerMask& mask, std::uint8_t* image, int stride, int raise, int level) {
    const int width = mask.width;
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* m = mask.finger + static_cast<std::size_t>(y) * mask.stride;
        std::uint8_t* p = image + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            p[x] = static_cast<std::uint8_t>(m[x] ? std::min(p[x] + raise, level) : p[x]);
    }
}

} // namespace scancore
