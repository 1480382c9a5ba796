// Ridge endings and bifurcations on the skeleton, each with the direction of its ridge
// found by following the skeleton for up to 20 pixels.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "scancore/imaging/direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

constexpr int kNoDirection = -20;
constexpr int kShortBranch = -666;

// Bit k set for a black neighbour k, N first and on clockwise to NW.
int BlackMask(ConstPixels p, int w) {
    return (p[-w] == 0) | (p[-w + 1] == 0) << 1 | (p[1] == 0) << 2 | (p[w + 1] == 0) << 3 | (p[w] == 0) << 4 |
           (p[w - 1] == 0) << 5 | (p[-1] == 0) << 6 | (p[-w - 1] == 0) << 7;
}

// For every neighbour mask: how often a white neighbour is followed by a black one
// going round clockwise.
struct CrossingTable {
    std::uint8_t crossings[256] = {};
    constexpr CrossingTable() {
        for (int m = 0; m < 256; ++m)
            for (int k = 0; k < 8; ++k)
                if (!(m >> k & 1) && (m >> ((k + 1) & 7) & 1)) ++crossings[m];
    }
};

// The crossing number of a black pixel away from the frame.
int Crossings(ConstPixels p, int w) {
    static constexpr CrossingTable table;
    return table.crossings[BlackMask(p, w)];
}

// Pixels turned white while the skeleton is followed, to be made black again: a start
// pixel and at most 20 steps.
struct Trail {
    int at[24];
    int count = 0;
    void Add(int i) { at[count++] = i; }
};

// Follows the skeleton from (x, y), turning the pixels it visits white while it runs;
// returns the number of steps and the last pixel reached.
int Follow(int x, int y, Pixels image, Size s, int& lastX, int& lastY, Trail& visited) {
    const int w = s.width, h = s.height;
    static constexpr int kOrder[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    int steps = 0;
    lastX = x;
    lastY = y;
    while (steps < 20) {
        int nx = -1, ny = -1;
        const bool inside = lastX > 0 && lastY > 0 && lastX < w - 1 && lastY < h - 1;  // all 8 neighbours exist
        for (const auto& o : kOrder) {
            const int xx = lastX + o[0], yy = lastY + o[1];
            if (!inside && (xx < 0 || yy < 0 || xx >= w || yy >= h)) continue;
            if (image[yy * w + xx] == 0) { nx = xx; ny = yy; break; }
        }
        if (nx < 0) break;
        ++steps;
        lastX = nx;
        lastY = ny;
        if (nx == 0 || ny == 0 || nx == w - 1 || ny == h - 1 || Crossings(image + ny * w + nx, w) != 1) break;
        image[ny * w + nx] = 255;
        visited.Add(ny * w + nx);
    }
    return steps;
}

void Restore(Pixels image, Trail& visited) {
    for (int k = 0; k < visited.count; ++k) image[visited.at[k]] = 0;
    visited.count = 0;
}

}  // namespace

int CrossingNumber(int x, int y, ConstPixels skeleton, int width) {
    const ConstPixels p = skeleton + static_cast<std::ptrdiff_t>(y) * width + x;
    return *p != 0 ? -1 : Crossings(p, width);
}

int EndingDirection(int x, int y, Pixels skeleton, Size s) {
    Trail visited;
    visited.Add(y * s.width + x);
    skeleton[y * s.width + x] = 255;
    int lx, ly;
    const int steps = Follow(x, y, skeleton, s, lx, ly, visited);
    Restore(skeleton, visited);
    if (steps < 10) return kNoDirection;
    return DirectionBetween(lx, ly, x, y);
}

int BifurcationDirection(int x, int y, Pixels skeleton, Size s) {
    const int w = s.width;
    // One start pixel per branch: the first black pixel of each black run around the fork.
    static constexpr int kAround[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    auto black = [&](int k) { return skeleton[(y + kAround[k & 7][1]) * w + x + kAround[k & 7][0]] == 0; };
    int starts[3], groups[8], nb = 0;
    for (int k = 0; k < 8; ++k) groups[k] = -1;
    for (int k = 0; k < 8 && nb <= 3; ++k) {
        if (black(k) && !black(k + 7)) {
            if (nb < 3) starts[nb] = k;
            ++nb;
        }
    }
    if (nb != 3) return kNoDirection;
    for (int b = 0; b < 3; ++b)
        for (int k = starts[b]; black(k) && groups[k & 7] < 0; ++k) groups[k & 7] = b;
    int directions[3];
    Trail visited;
    for (int b = 0; b < 3; ++b) {
        Trail hidden;  // the fork and the other branches' pixels around it stay white meanwhile
        hidden.Add(y * w + x);
        for (int k = 0; k < 8; ++k)
            if (groups[k] >= 0 && groups[k] != b) hidden.Add((y + kAround[k][1]) * w + x + kAround[k][0]);
        for (int k = 0; k < hidden.count; ++k) skeleton[hidden.at[k]] = 255;
        int lx, ly;
        const int sx = x + kAround[starts[b]][0], sy = y + kAround[starts[b]][1];
        skeleton[sy * w + sx] = 255;
        visited.Add(sy * w + sx);
        const int steps = 1 + Follow(sx, sy, skeleton, s, lx, ly, visited);
        Restore(skeleton, visited);
        for (int k = 0; k < hidden.count; ++k) skeleton[hidden.at[k]] = 0;
        if (steps < 10) return kShortBranch;
        directions[b] = DirectionBetween(lx, ly, x, y);
    }
    const int d10 = DirectionDifference(directions[1], directions[0]);
    const int d21 = DirectionDifference(directions[2], directions[1]);
    const int d20 = DirectionDifference(directions[2], directions[0]);
    if (d10 == 0 || d21 == 0 || d20 == 0 || (d10 < 60 && d21 < 60 && d20 < 60)) return kNoDirection;
    int a = directions[2], c = directions[1], best = d21;
    if (d10 < best) { a = directions[1]; c = directions[0]; best = d10; }
    if (d20 < best) { a = directions[2]; c = directions[0]; }
    if (std::abs(a - c) <= 120) return (a + c) / 2;
    return WrapDirection((a + c + 240) / 2);
}

void FindMinutiaCandidates(CandidateList& list, Pixels skeleton, ConstPixels orientation, Size s) {
    list.count = 0;
    for (int y = 8; y < s.height - 8; ++y) {
        const Pixels row = skeleton + static_cast<std::size_t>(y) * s.width;
        const Pixels end = row + s.width - 8;
        for (Pixels p = row + 8; p < end; ++p) {
            p = static_cast<Pixels>(std::memchr(p, 0, end - p));  // the next black pixel
            if (!p) break;
            const int x = static_cast<int>(p - row);
            if (!Reliable(orientation[static_cast<std::size_t>(y) * s.width + x])) continue;
            const int cn = Crossings(p, s.width);
            int direction;
            std::uint8_t type;
            if (cn == 1) { direction = EndingDirection(x, y, skeleton, s); type = 0; }
            else if (cn == 3) { direction = BifurcationDirection(x, y, skeleton, s); type = 1; }
            else continue;
            if (list.count >= kMaxCandidates) return;
            list.items[list.count++] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                        static_cast<std::int16_t>(direction), 0, type};
        }
    }
}

}  // namespace vz::fp
