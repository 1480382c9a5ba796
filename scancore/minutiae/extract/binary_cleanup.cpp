// Cleans the black-and-white image for thinning: majority vote, small holes filled,
// unreliable regions turned white.
#include <vector>

#include "scancore/minutiae/common/window_sum.h"
#include "scancore/minutiae/extract/stages.h"

namespace vz::fp {

void MajorityFilter(Pixels image, Size s) {
    const int w = s.width, h = s.height;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h);
    SumOverWindows1(
        w, h, 1, WholeImage(w, h), [&](int x, int y) { return image[y * w + x]; },
        [&](int x, int y, int sum, int) { out[y * w + x] = sum >= 1152 ? 255 : 0; });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image[y * w + x] = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 255 : out[y * w + x];
}

void FillSmallHoles(ConstPixels orientation, Pixels image, Size s) {
    const int w = s.width, h = s.height;
    std::vector<int> filled, stack;
    filled.reserve(64);
    stack.reserve(64);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int start = y * w + x;
            if (image[start] != 255 || !Reliable(orientation[start])) continue;
            filled.clear();
            stack.clear();
            stack.push_back(start);
            image[start] = 0;
            filled.push_back(start);
            bool undo = false;
            while (!stack.empty() && !undo) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % w, py = p / w;
                if (px == 0 || py == 0 || px == w - 1 || py == h - 1) { undo = true; break; }
                const int next[4] = {p - 1, p + 1, p - w, p + w};
                for (int q : next) {
                    if (image[q] != 255) continue;
                    if (q / w < y || filled.size() >= 32) { undo = true; break; }
                    image[q] = 0;
                    filled.push_back(q);
                    stack.push_back(q);
                }
            }
            if (undo)
                for (int p : filled) image[p] = 255;
        }
    }
}

void WhitenUnreliable(Pixels image, ConstPixels orientation, Size s) {
    for (int i = 0; i < s.width * s.height; ++i)
        if (orientation[i] & kUnreliable) image[i] = 255;
}

}  // namespace vz::fp
