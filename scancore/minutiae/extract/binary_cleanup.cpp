// Cleans the black-and-white image for thinning: majority vote, small holes filled,
// unreliable regions turned white.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scancore/minutiae/extract/row_loops.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

using namespace rows;


// 255 where the 3 x 3 sum (at most 9 * 255, so 16 bits hold it) reaches 1152.
std::uint8_t Vote(std::uint16_t left, std::uint16_t centre, std::uint16_t right) {
    return static_cast<std::uint16_t>(left + centre + right) >= 1152 ? 255 : 0;
}

// Pixels 1 .. n - 2 of a row from its column sums.
void Vote(std::uint8_t* __restrict row, const std::uint16_t* __restrict column, int n) {
    int x = 1;
    for (; x + kLanes <= n - 1; x += kLanes)
        for (int k = 0; k < kLanes; ++k) row[x + k] = Vote(column[x + k - 1], column[x + k], column[x + k + 1]);
    for (; x < n - 1; ++x) row[x] = Vote(column[x - 1], column[x], column[x + 1]);
}

// Bit 7 of the orientation set: 255, by or-ing in the byte's sign spread over all bits.
void Whiten(std::uint8_t* __restrict image, const std::uint8_t* __restrict orientation, std::size_t n) {
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (std::size_t k = 0; k < kLanes; ++k) image[i + k] |= static_cast<std::uint8_t>(-(orientation[i + k] >> 7));
    for (; i < n; ++i) image[i] |= static_cast<std::uint8_t>(-(orientation[i] >> 7));
}

}  // namespace

// Row by row in place: the three-row column sums are taken before the row is
// overwritten, and a copy of it serves as the row above for the next one.
void MajorityFilter(Pixels ridges, Size s) {
    const int w = s.width, h = s.height;
    if (w < 3 || h < 3) {
        std::fill(ridges, ridges + static_cast<std::size_t>(w) * h, 255);
        return;
    }
    std::vector<std::uint8_t> above(ridges, ridges + w);
    std::vector<std::uint16_t> column(w);
    for (int y = 1; y < h - 1; ++y) {
        const Pixels row = ridges + static_cast<std::size_t>(y) * w;
        ColumnSums(column.data(), above.data(), row, row + w, w);
        std::memcpy(above.data(), row, w);
        Vote(row, column.data(), w);
        row[0] = row[w - 1] = 255;
    }
    std::fill(ridges, ridges + w, 255);
    std::fill(ridges + static_cast<std::size_t>(h - 1) * w, ridges + static_cast<std::size_t>(h) * w, 255);
}

namespace {

// A run of white pixels in one row, a node of the union-find over runs. The root of a
// set holds what decides its fill: its size, whether it reaches the frame, its top row
// and whether a reliable pixel lies in that row.
struct WhiteRun {
    std::int16_t x0, x1, y, top;
    int parent, size;
    bool frame, reliableTop;
};

int RootOf(WhiteRun* runs, int i) {
    while (runs[i].parent != i) {
        runs[i].parent = runs[runs[i].parent].parent;
        i = runs[i].parent;
    }
    return i;
}

void Join(WhiteRun* runs, int a, int b) {
    a = RootOf(runs, a);
    b = RootOf(runs, b);
    if (a == b) return;
    if (runs[a].top > runs[b].top || (runs[a].top == runs[b].top && a > b)) std::swap(a, b);
    runs[b].parent = a;
    runs[a].size += runs[b].size;
    runs[a].frame = runs[a].frame || runs[b].frame;
}


// The first pixel from x on whose bit is `value`; 64 * words when there is none.
inline int NextBit(const Word* bits, int words, int x, bool value) {
    int i = x >> 6;
    if (i >= words) return 64 * words;
    Word m = (value ? bits[i] : ~bits[i]) & (~Word{0} << (x & 63));
    while (m == 0) {
        if (++i == words) return 64 * words;
        m = value ? bits[i] : ~bits[i];
    }
    return 64 * i + std::countr_zero(m);
}

}  // namespace

// A white region is filled when it has at most 32 pixels, stays off the frame, and its
// top row holds a reliable pixel: the first reliable pixel in raster order must be able
// to reach all of it without going up a row. Labelling 4-connected runs once gives that
// for every region in one pass.
void FillSmallHoles(ConstPixels orientation, Pixels ridges, Size s) {
    const int w = s.width, h = s.height;
    constexpr int kMaxHole = 32;
    const int words = (w + 63) / 64;
    std::vector<Word> white(words);
    std::vector<WhiteRun> store;
    store.reserve(static_cast<std::size_t>(h) * 32);  // more than a print has: no copies while it grows
    int previous = 0;  // first run of the row above
    for (int y = 0; y < h; ++y) {
        const ConstPixels row = ridges + static_cast<std::size_t>(y) * w;
        for (int i = 0; i < words; ++i) {
            Word bits = 0;
            if (64 * i + 64 <= w) {
                bits = PackEqual<255>(row + 64 * i);
            } else {
                for (int x = 64 * i; x < w; ++x) bits |= static_cast<Word>(row[x] == 255) << (x & 63);
            }
            white[i] = bits;
        }
        const int first = static_cast<int>(store.size());
        int above = previous;
        for (int x0 = NextBit(white.data(), words, 0, true); x0 < w;) {
            const int x1 = NextBit(white.data(), words, x0, false) - 1, id = static_cast<int>(store.size());
            store.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y),
                             static_cast<std::int16_t>(y), id, x1 - x0 + 1, y == 0 || y == h - 1 || x0 == 0 || x1 == w - 1,
                             false});
            WhiteRun* const runs = store.data();
            while (above < first && runs[above].x1 < x0) ++above;
            for (int k = above; k < first && runs[k].x0 <= x1; ++k) Join(runs, id, k);  // the runs it touches above
            x0 = NextBit(white.data(), words, x1 + 1, true);
        }
        previous = first;
    }
    WhiteRun* const runs = store.data();
    const int count = static_cast<int>(store.size());
    auto fillable = [&](const WhiteRun& root) { return root.size <= kMaxHole && !root.frame; };
    // A set's root is its first run (top row first, then the lower index), and every
    // parent comes before its child: one pass in order links each run to its root.
    for (int i = 0; i < count; ++i) {
        runs[i].parent = runs[runs[i].parent].parent;
        WhiteRun& root = runs[runs[i].parent];
        const WhiteRun& run = runs[i];
        if (!fillable(root) || root.reliableTop || run.y != root.top) continue;
        const ConstPixels o = orientation + static_cast<std::size_t>(run.y) * w;
        for (int x = run.x0; x <= run.x1 && !root.reliableTop; ++x) root.reliableTop = Reliable(o[x]);
    }
    for (int i = 0; i < count; ++i) {
        const WhiteRun& root = runs[runs[i].parent];
        if (!fillable(root) || !root.reliableTop) continue;
        const Pixels row = ridges + static_cast<std::size_t>(runs[i].y) * w;
        std::fill(row + runs[i].x0, row + runs[i].x1 + 1, 0);
    }
}

void WhitenUnreliable(Pixels ridges, ConstPixels orientation, Size s) {
    Whiten(ridges, orientation, static_cast<std::size_t>(s.width) * s.height);
}

}  // namespace vz::fp
