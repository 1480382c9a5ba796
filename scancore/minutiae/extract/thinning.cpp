// Thins the black ridges to one-pixel lines by table-driven deletion in two sub-passes,
// then removes the corner pixels that would make a line two pixels thick.
#include <algorithm>
#include <vector>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

namespace {

constexpr std::uint8_t kDeletable[] = {7,   14,  15,  28,  30,  31,  56,  60,  62,  63,  67,  88,
                                       97,  99,  112, 120, 124, 126, 131, 135, 143, 159, 191, 193,
                                       195, 208, 216, 224, 225, 227, 240, 248, 252, 254};

struct ThinningTable {
    bool deletable[256] = {};
    ThinningTable() {
        for (std::uint8_t v : kDeletable) deletable[v] = true;
    }
};

const ThinningTable& Table() {
    static const ThinningTable table;
    return table;
}

}  // namespace

void ThinRidges(Pixels image, Size s) {
    const int w = s.width, h = s.height;
    if (w < 3 || h < 3) return;
    const ThinningTable& table = Table();
    // Neighbour offsets N, NE, E, SE, S, SW, W, NW; the second sub-pass starts at S.
    const int around[8] = {-w, -w + 1, 1, w + 1, w, w - 1, -1, -w - 1};
    std::vector<std::uint8_t> source(static_cast<std::size_t>(w) * h);
    std::vector<std::uint8_t> done[2] = {std::vector<std::uint8_t>(h, 0), std::vector<std::uint8_t>(h, 0)};
    for (int iteration = 0; iteration < 12; ++iteration) {
        bool deleted = false;
        for (int sub = 0; sub < 2; ++sub) {
            std::copy(image, image + w * h, source.begin());
            for (int y = 1; y < h - 1; ++y) {
                if (done[sub][y]) continue;
                bool rowDeleted = false;
                for (int x = 1; x < w - 1; ++x) {
                    const int i = y * w + x;
                    if (source[i] != 0) continue;
                    int mask = 0;
                    for (int b = 0; b < 8; ++b)
                        if (source[i + around[(b + 4 * sub) % 8]] == 0) mask |= 1 << b;
                    if (table.deletable[mask]) {
                        image[i] = 255;
                        rowDeleted = true;
                    }
                }
                if (!rowDeleted) done[sub][y] = 1;
                deleted = deleted || rowDeleted;
            }
        }
        if (!deleted) break;
    }
    CleanSkeleton(image, s);
}

void CleanSkeleton(Pixels image, Size s) {
    const int w = s.width;
    for (int y = 1; y < s.height - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            std::uint8_t* p = image + y * w + x;
            if (*p != 0) continue;
            const bool n = p[-w] == 0, ne = p[-w + 1] == 0, e = p[1] == 0, se = p[w + 1] == 0;
            const bool so = p[w] == 0, sw = p[w - 1] == 0, we = p[-1] == 0, nw = p[-w - 1] == 0;
            if ((we && !ne && !e && !se && (n || so)) || (e && !nw && !we && !sw && (n || so)) ||
                (so && !nw && !n && !ne && (we || e)) || (n && !sw && !so && !se && (we || e)) ||
                (n && we && (e || so)) || (e && so && (n || we)))
                *p = 255;
        }
    }
}

}  // namespace vz::fp
