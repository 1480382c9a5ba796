// Ridge endings and bifurcations on the skeleton, each with the direction of its ridge
// found by following the skeleton for up to 20 pixels.
#include <algorithm>
#include <vector>

#include "scancore/minutiae/common/direction.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

constexpr int kNoDirection = -20;
constexpr int kShortBranch = -666;

// Follows the skeleton from `from`, visiting pixels turned white while it runs; returns
// the number of steps and the last pixel reached. `hidden` pixels stay white meanwhile.
int Follow(int x, int y, Pixels image, Size s, int& lastX, int& lastY, std::vector<int>& visited) {
    const int w = s.width;
    static constexpr int kOrder[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    int steps = 0;
    lastX = x;
    lastY = y;
    while (steps < 20) {
        int nx = -1, ny = -1;
        for (const auto& o : kOrder) {
            const int xx = lastX + o[0], yy = lastY + o[1];
            if (xx < 0 || yy < 0 || xx >= w || yy >= s.height) continue;
            if (image[yy * w + xx] == 0) { nx = xx; ny = yy; break; }
        }
        if (nx < 0) break;
        ++steps;
        lastX = nx;
        lastY = ny;
        if (nx == 0 || ny == 0 || nx == w - 1 || ny == s.height - 1 || CrossingNumber(nx, ny, image, w) != 1) break;
        image[ny * w + nx] = 255;
        visited.push_back(ny * w + nx);
    }
    return steps;
}

void Restore(Pixels image, std::vector<int>& visited) {
    for (int i : visited) image[i] = 0;
    visited.clear();
}

}  // namespace

int CrossingNumber(int x, int y, ConstPixels image, int width) {
    const ConstPixels p = image + y * width + x;
    if (*p != 0) return -1;
    const int around[9] = {-width, -width + 1, 1, width + 1, width, width - 1, -1, -width - 1, -width};
    int n = 0;
    for (int k = 0; k < 8; ++k)
        if (p[around[k]] != 0 && p[around[k + 1]] == 0) ++n;
    return n;
}

int EndingDirection(int x, int y, Pixels image, Size s) {
    std::vector<int> visited{y * s.width + x};
    image[y * s.width + x] = 255;
    int lx, ly;
    const int steps = Follow(x, y, image, s, lx, ly, visited);
    Restore(image, visited);
    if (steps < 10) return kNoDirection;
    return DirectionBetween(lx, ly, x, y);
}

int BifurcationDirection(int x, int y, Pixels image, Size s) {
    const int w = s.width;
    // One start pixel per branch: the first black pixel of each black run around the fork.
    static constexpr int kAround[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    auto black = [&](int k) { return image[(y + kAround[k & 7][1]) * w + x + kAround[k & 7][0]] == 0; };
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
    std::vector<int> visited;
    for (int b = 0; b < 3; ++b) {
        std::vector<int> hidden{y * w + x};
        for (int k = 0; k < 8; ++k)
            if (groups[k] >= 0 && groups[k] != b) hidden.push_back((y + kAround[k][1]) * w + x + kAround[k][0]);
        for (int i : hidden) image[i] = 255;
        int lx, ly;
        const int sx = x + kAround[starts[b]][0], sy = y + kAround[starts[b]][1];
        image[sy * w + sx] = 255;
        visited.push_back(sy * w + sx);
        const int steps = 1 + Follow(sx, sy, image, s, lx, ly, visited);
        Restore(image, visited);
        for (int i : hidden) image[i] = 0;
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

void FindMinutiaCandidates(CandidateList& list, Pixels image, ConstPixels orientation, Size s) {
    list.count = 0;
    for (int y = 8; y < s.height - 8; ++y) {
        for (int x = 8; x < s.width - 8; ++x) {
            const int i = y * s.width + x;
            if (image[i] != 0 || !Reliable(orientation[i])) continue;
            const int cn = CrossingNumber(x, y, image, s.width);
            int direction;
            std::uint8_t type;
            if (cn == 1) { direction = EndingDirection(x, y, image, s); type = 0; }
            else if (cn == 3) { direction = BifurcationDirection(x, y, image, s); type = 1; }
            else continue;
            if (list.count >= kMaxCandidates) return;
            list.items[list.count++] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                        static_cast<std::int16_t>(direction), 0, type};
        }
    }
}

}  // namespace vz::fp
