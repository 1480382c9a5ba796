// Thins the black ridges to one-pixel lines by table-driven deletion in two sub-passes,
// then removes the corner pixels that would make a line two pixels thick.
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

// The masks of deletable pixels: bit 0 for a black N neighbour and on clockwise to NW.
constexpr std::uint8_t kDeletable[] = {7,   14,  15,  28,  30,  31,  56,  60,  62,  63,  67,  88,
                                       97,  99,  112, 120, 124, 126, 131, 135, 143, 159, 191, 193,
                                       195, 208, 216, 224, 225, 227, 240, 248, 252, 254};

// The same masks as a sum of products, evaluated for 64 pixels at once (one bit each).
template <class T>
constexpr T Deletable(T n, T ne, T e, T se, T s, T sw, T w, T nw) {
    const T a = n & ~e & ~se & ~s, b = ~n & ~ne & ~e, c = ~n & e & se & s;
    return (a & ((ne & ~sw & nw) | (w & (nw | ne | sw)))) | (b & ((~se & sw & w & nw) | (s & w & (se | sw | nw)))) |
           (c & ((~w & ~nw) | (sw & w))) | (ne & e & se & ~sw & ~w & ~nw) | (n & ne & e & ~s & ~sw & ~w) |
           (n & ne & e & se & s & ~w) | (~n & ~ne & se & s & sw & ~nw);
}

constexpr bool SumOfProductsIsTheTable() {
    bool listed[256] = {};
    for (std::uint8_t v : kDeletable) listed[v] = true;
    for (int m = 0; m < 256; ++m) {
        auto bit = [m](int k) { return (m >> k & 1) ? ~0ULL : 0ULL; };
        const bool deletable = Deletable(bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7)) != 0;
        if (deletable != listed[m]) return false;
    }
    return true;
}
static_assert(SumOfProductsIsTheTable());

struct CornerTable {
    bool corner[256] = {};
    CornerTable() {
        for (int m = 0; m < 256; ++m) {
            const bool n = m & 1, ne = m & 2, e = m & 4, se = m & 8, so = m & 16, sw = m & 32, we = m & 64, nw = m & 128;
            corner[m] = (we && !ne && !e && !se && (n || so)) || (e && !nw && !we && !sw && (n || so)) ||
                        (so && !nw && !n && !ne && (we || e)) || (n && !sw && !so && !se && (we || e)) ||
                        (n && we && (e || so)) || (e && so && (n || we));
        }
    }
};

inline int BlackMask(ConstPixels p, int w) {
    return (p[-w] == 0) | (p[-w + 1] == 0) << 1 | (p[1] == 0) << 2 | (p[w + 1] == 0) << 3 | (p[w] == 0) << 4 |
           (p[w - 1] == 0) << 5 | (p[-1] == 0) << 6 | (p[-w - 1] == 0) << 7;
}


// The image as rows of bits, black = 1, each row padded with a white word on either side.
struct BlackBits {
    int words, stride;
    std::vector<Word> store;
    BlackBits(ConstPixels image, Size s) : words((s.width + 63) / 64), stride(words + 2), store(static_cast<std::size_t>(s.height) * stride, 0) {
        const int w = s.width;
        for (int y = 0; y < s.height; ++y) {
            const ConstPixels pixels = image + static_cast<std::size_t>(y) * w;
            Word* const bits = Row(y);
            for (int i = 0; i < words; ++i) {
                Word word = 0;
                if (64 * i + 64 <= w) {
                    word = PackEqual<0>(pixels + 64 * i);
                } else {
                    for (int x = 64 * i; x < w; ++x) word |= static_cast<Word>(pixels[x] == 0) << (x & 63);
                }
                bits[i] = word;
            }
        }
    }
    Word* Row(int y) { return store.data() + static_cast<std::size_t>(y) * stride + 1; }  // word 0 of the row
};

// Pixel x's right and left neighbours in a padded row of words.
inline Word Right(const Word* row, int i) { return (row[i] >> 1) | (row[i + 1] << 63); }
inline Word Left(const Word* row, int i) { return (row[i] << 1) | (row[i - 1] >> 63); }

// In raster order and in place, so that a pixel's verdict sees the corners already
// removed; `black` lists the black pixels as the pass begins.
void RemoveCorners(Pixels image, Size s, BlackBits& black) {
    const int w = s.width;
    static const CornerTable table;
    for (int y = 1; y < s.height - 1; ++y) {
        const Pixels row = image + static_cast<std::size_t>(y) * w;
        const Word* const bits = black.Row(y);
        for (int i = 0; i < black.words; ++i)
            for (Word left = bits[i]; left != 0; left &= left - 1) {
                const int x = 64 * i + std::countr_zero(left);
                if (x == 0 || x >= w - 1) continue;
                if (table.corner[BlackMask(row + x, w)]) row[x] = 255;
            }
    }
}

}  // namespace

// One word decides 64 pixels. A sub-pass decides on the rows as they were when it
// began; a row where a sub-pass deleted nothing is not looked at again by that sub-pass.
void ThinRidges(Pixels ridges, Size s) {
    const int w = s.width, h = s.height;
    if (w < 3 || h < 3) return;
    BlackBits black(ridges, s);
    const BlackBits start = black;
    const int words = black.words, stride = black.stride;
    std::vector<Word> scratch(2 * stride, 0);
    Word* const above = scratch.data();  // the row above as the pass began, padded
    Word* const deleted = above + stride;
    std::vector<Word> inner(stride, 0);  // the pixels that may be deleted: not in the first or last column
    for (int x = 1; x < w - 1; ++x) inner[1 + (x >> 6)] |= Word{1} << (x & 63);
    std::vector<std::uint8_t> done[2] = {std::vector<std::uint8_t>(h, 0), std::vector<std::uint8_t>(h, 0)};

    for (int iteration = 0; iteration < 12; ++iteration) {
        bool anyDeleted = false;
        for (int sub = 0; sub < 2; ++sub) {
            std::copy(black.Row(0) - 1, black.Row(0) - 1 + stride, above);
            for (int y = 1; y < h - 1; ++y) {
                Word* const row = black.Row(y) - 1;  // padded, as `above`
                const Word* const below = row + stride;
                if (done[sub][y]) {
                    std::copy(row, row + stride, above);
                    continue;
                }
                Word rowDeleted = 0;
                for (int i = 1; i <= words; ++i) {
                    deleted[i] = 0;
                    const Word centre = row[i] & inner[i];
                    if (centre == 0) continue;
                    const Word n = above[i], ne = Right(above, i), e = Right(row, i), se = Right(below, i);
                    const Word so = below[i], sw = Left(below, i), we = Left(row, i), nw = Left(above, i);
                    if ((centre & ~(n & ne & e & se & so & sw & we & nw)) == 0) continue;  // no white neighbour
                    // The second sub-pass reads the neighbours from S on.
                    deleted[i] = centre & (sub == 0 ? Deletable(n, ne, e, se, so, sw, we, nw)
                                                    : Deletable(so, sw, we, nw, n, ne, e, se));
                    rowDeleted |= deleted[i];
                }
                std::copy(row, row + stride, above);
                if (rowDeleted == 0) {
                    done[sub][y] = 1;
                    continue;
                }
                anyDeleted = true;
                for (int i = 1; i <= words; ++i) row[i] &= ~deleted[i];
            }
        }
        if (!anyDeleted) break;
    }

    for (int y = 1; y < h - 1; ++y) {
        const Word* const now = black.Row(y);
        const Word* const was = start.store.data() + static_cast<std::size_t>(y) * stride + 1;
        const Pixels row = ridges + static_cast<std::size_t>(y) * w;
        for (int i = 0; i < words; ++i)
            for (Word gone = was[i] & ~now[i]; gone != 0; gone &= gone - 1) row[64 * i + std::countr_zero(gone)] = 255;
    }
    RemoveCorners(ridges, s, black);
}

void CleanSkeleton(Pixels skeleton, Size s) {
    if (s.width < 3 || s.height < 3) return;
    BlackBits black(skeleton, s);
    RemoveCorners(skeleton, s, black);
}

}  // namespace vz::fp
