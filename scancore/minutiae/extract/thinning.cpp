// Thins the black ridges to one-pixel lines by table-driven deletion in two sub-passes,
// then removes the corner pixels that would make a line two pixels thick.
#include <cstdint>
#include <cstring>
#include <vector>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

constexpr std::uint8_t kDeletable[] = {7,   14,  15,  28,  30,  31,  56,  60,  62,  63,  67,  88,
                                       97,  99,  112, 120, 124, 126, 131, 135, 143, 159, 191, 193,
                                       195, 208, 216, 224, 225, 227, 240, 248, 252, 254};

// Neighbour masks, bit 0 for N and on clockwise to NW. The second sub-pass reads its
// neighbours from S on, which is the same mask turned by four bits.
struct ThinningTables {
    bool deletable[2][256] = {};
    bool corner[256] = {};
    ThinningTables() {
        for (std::uint8_t v : kDeletable) {
            deletable[0][v] = true;
            deletable[1][((v << 4) | (v >> 4)) & 255] = true;
        }
        for (int m = 0; m < 256; ++m) {
            const bool n = m & 1, ne = m & 2, e = m & 4, se = m & 8, so = m & 16, sw = m & 32, we = m & 64, nw = m & 128;
            corner[m] = (we && !ne && !e && !se && (n || so)) || (e && !nw && !we && !sw && (n || so)) ||
                        (so && !nw && !n && !ne && (we || e)) || (n && !sw && !so && !se && (we || e)) ||
                        (n && we && (e || so)) || (e && so && (n || we));
        }
    }
};

const ThinningTables& Tables() {
    static const ThinningTables tables;
    return tables;
}

inline int BlackMask(ConstPixels p, int w) {
    return (p[-w] == 0) | (p[-w + 1] == 0) << 1 | (p[1] == 0) << 2 | (p[w + 1] == 0) << 3 | (p[w] == 0) << 4 |
           (p[w - 1] == 0) << 5 | (p[-1] == 0) << 6 | (p[-w - 1] == 0) << 7;
}

// True when one of the eight bytes at p is zero.
inline bool AnyZeroByte(ConstPixels p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0;
}

struct Pending {
    int index, row;
};

}  // namespace

// Each sub-pass decides on the image as it was when the pass began, so the deletions are
// gathered first and applied after. A pixel's verdict can only change once a neighbour
// was deleted, so a pass looks only at the black pixels next to the last deletions (at
// first: next to any white pixel); a row where a sub-pass deleted nothing is not looked
// at again by that sub-pass.
void ThinRidges(Pixels image, Size s) {
    const int w = s.width, h = s.height;
    if (w < 3 || h < 3) return;
    const ThinningTables& tables = Tables();
    std::vector<std::uint8_t> queued(static_cast<std::size_t>(w) * h, 0);  // bit k: listed for sub-pass k
    std::vector<std::uint8_t> done[2] = {std::vector<std::uint8_t>(h, 0), std::vector<std::uint8_t>(h, 0)};
    std::vector<std::uint8_t> rowDeleted(h, 0);
    std::vector<Pending> pending[2], deleted;
    for (int y = 1; y < h - 1; ++y) {
        const ConstPixels up = image + (y - 1) * w, row = up + w, down = row + w;
        for (int x = 1; x < w - 1; ++x) {
            if (row[x] != 0) continue;
            if ((up[x - 1] | up[x] | up[x + 1] | row[x - 1] | row[x + 1] | down[x - 1] | down[x] | down[x + 1]) == 0) continue;
            queued[y * w + x] = 3;
            pending[0].push_back({y * w + x, y});
        }
    }
    pending[1] = pending[0];
    const int around[8] = {-w, -w + 1, 1, w + 1, w, w - 1, -1, -w - 1};
    for (int iteration = 0; iteration < 12; ++iteration) {
        bool anyDeleted = false;
        for (int sub = 0; sub < 2; ++sub) {
            const std::uint8_t bit = static_cast<std::uint8_t>(1 << sub);
            deleted.clear();
            for (const Pending& p : pending[sub]) {
                queued[p.index] &= static_cast<std::uint8_t>(~bit);
                if (done[sub][p.row] || image[p.index] != 0) continue;
                if (tables.deletable[sub][BlackMask(image + p.index, w)]) {
                    deleted.push_back(p);
                    rowDeleted[p.row] = 1;
                }
            }
            pending[sub].clear();
            for (int y = 1; y < h - 1; ++y) {
                if (!rowDeleted[y]) done[sub][y] = 1;
                rowDeleted[y] = 0;
            }
            if (deleted.empty()) continue;
            anyDeleted = true;
            for (const Pending& p : deleted) image[p.index] = 255;
            for (const Pending& p : deleted) {
                const int x = p.index - p.row * w;
                for (int k = 0; k < 8; ++k) {
                    const int n = p.index + around[k];
                    const int ny = p.row + (k == 0 || k == 1 || k == 7 ? -1 : k >= 3 && k <= 5 ? 1 : 0);
                    const int nx = x + (k >= 1 && k <= 3 ? 1 : k >= 5 ? -1 : 0);
                    if (image[n] != 0 || nx < 1 || nx > w - 2 || ny < 1 || ny > h - 2) continue;
                    for (int t = 0; t < 2; ++t) {
                        if ((queued[n] >> t & 1) || done[t][ny]) continue;
                        queued[n] |= static_cast<std::uint8_t>(1 << t);
                        pending[t].push_back({n, ny});
                    }
                }
            }
        }
        if (!anyDeleted) break;
    }
    CleanSkeleton(image, s);
}

// In raster order and in place: a pixel's verdict sees the corners already removed.
void CleanSkeleton(Pixels image, Size s) {
    const int w = s.width;
    const bool* const corner = Tables().corner;
    for (int y = 1; y < s.height - 1; ++y) {
        const Pixels row = image + y * w;
        int x = 1;
        while (x < w - 1) {
            if (x + 8 <= w - 1 && !AnyZeroByte(row + x)) {
                x += 8;
                continue;
            }
            if (row[x] == 0 && corner[BlackMask(row + x, w)]) row[x] = 255;
            ++x;
        }
    }
}

}  // namespace vz::fp
