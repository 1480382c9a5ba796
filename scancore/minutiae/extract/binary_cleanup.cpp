// Cleans the black-and-white image for thinning: majority vote, small holes filled,
// unreliable regions turned white.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

// Row by row in place: the three-row column sums are taken before the row is
// overwritten, and a copy of it serves as the row above for the next one.
void MajorityFilter(Pixels image, Size s) {
    const int w = s.width, h = s.height;
    if (w < 3 || h < 3) {
        std::fill(image, image + static_cast<std::size_t>(w) * h, 255);
        return;
    }
    std::vector<std::uint8_t> aboveStore(image, image + w);
    std::vector<std::uint16_t> columnStore(w);
    std::uint8_t* __restrict above = aboveStore.data();
    std::uint16_t* __restrict column = columnStore.data();
    for (int y = 1; y < h - 1; ++y) {
        std::uint8_t* __restrict row = image + static_cast<std::size_t>(y) * w;
        const std::uint8_t* __restrict below = row + w;
        for (int x = 0; x < w; ++x) column[x] = static_cast<std::uint16_t>(above[x] + row[x] + below[x]);
        std::memcpy(above, row, w);
        for (int x = 1; x < w - 1; ++x) row[x] = column[x - 1] + column[x] + column[x + 1] >= 1152 ? 255 : 0;
        row[0] = row[w - 1] = 255;
    }
    std::fill(image, image + w, 255);
    std::fill(image + static_cast<std::size_t>(h - 1) * w, image + static_cast<std::size_t>(h) * w, 255);
}

namespace {

// A run of white pixels in one row, a node of the union-find over runs. The root of a
// set holds what decides its fill: its size, whether it reaches the frame, its top row
// and whether a reliable pixel lies in that row.
struct WhiteRun {
    std::int16_t x0, x1, y;
    bool frame, reliableTop;
    int parent, size, top;
};

int RootOf(std::vector<WhiteRun>& runs, int i) {
    while (runs[i].parent != i) {
        runs[i].parent = runs[runs[i].parent].parent;
        i = runs[i].parent;
    }
    return i;
}

void Join(std::vector<WhiteRun>& runs, int a, int b) {
    a = RootOf(runs, a);
    b = RootOf(runs, b);
    if (a == b) return;
    if (runs[a].top > runs[b].top || (runs[a].top == runs[b].top && a > b)) std::swap(a, b);
    runs[b].parent = a;
    runs[a].size += runs[b].size;
    runs[a].frame = runs[a].frame || runs[b].frame;
}

}  // namespace

// A white region is filled when it has at most 32 pixels, stays off the frame, and its
// top row holds a reliable pixel: the first reliable pixel in raster order must be able
// to reach all of it without going up a row. Labelling 4-connected runs once gives that
// for every region in one pass.
void FillSmallHoles(ConstPixels orientation, Pixels image, Size s) {
    const int w = s.width, h = s.height;
    constexpr int kMaxHole = 32;
    std::vector<WhiteRun> runs;
    runs.reserve(static_cast<std::size_t>(h) * 48);
    int previous = 0;  // first run of the row above
    for (int y = 0; y < h; ++y) {
        const ConstPixels row = image + static_cast<std::size_t>(y) * w;
        const int first = static_cast<int>(runs.size());
        int above = previous;
        for (int x = 0; x < w;) {
            if (row[x] != 255) { ++x; continue; }
            const int x0 = x;
            while (x < w && row[x] == 255) ++x;
            const int x1 = x - 1, id = static_cast<int>(runs.size());
            runs.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y),
                            y == 0 || y == h - 1 || x0 == 0 || x1 == w - 1, false, id, x1 - x0 + 1, y});
            while (above < first && runs[above].x1 < x0) ++above;
            for (int k = above; k < first && runs[k].x0 <= x1; ++k) Join(runs, id, k);
        }
        previous = first;
    }
    auto fillable = [&](const WhiteRun& root) { return root.size <= kMaxHole && !root.frame; };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        WhiteRun& root = runs[RootOf(runs, static_cast<int>(i))];
        const WhiteRun& run = runs[i];
        if (!fillable(root) || root.reliableTop || run.y != root.top) continue;
        const ConstPixels o = orientation + static_cast<std::size_t>(run.y) * w;
        for (int x = run.x0; x <= run.x1 && !root.reliableTop; ++x) root.reliableTop = Reliable(o[x]);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const WhiteRun& root = runs[RootOf(runs, static_cast<int>(i))];
        if (!fillable(root) || !root.reliableTop) continue;
        const WhiteRun& run = runs[i];
        std::fill(image + static_cast<std::size_t>(run.y) * w + run.x0, image + static_cast<std::size_t>(run.y) * w + run.x1 + 1, 0);
    }
}

void WhitenUnreliable(Pixels image, ConstPixels orientation, Size s) {
    const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
    for (std::size_t i = 0; i < n; ++i) image[i] |= static_cast<std::uint8_t>(-(orientation[i] >> 7));  // bit 7 set: 255
}

}  // namespace vz::fp
