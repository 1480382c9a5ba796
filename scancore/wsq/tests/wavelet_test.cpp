#include <gtest/gtest.h>

#include <random>

#include "scancore/wsq/wavelet.h"

namespace vz::wsq::detail {
namespace {

struct Size {
    int w, h;
};

// Sizes that reach every odd/even combination down the tree, and
// degenerate subbands of one sample or none.
const Size kSizes[] = {{500, 500}, {545, 622}, {832, 768}, {333, 97}, {64, 64},
                       {37, 41},   {8, 5},     {4, 4},     {1, 1},    {2, 3}};

TEST(WsqWavelet, SubbandsTileTheImage) {
    for (const Size s : kSizes) {
        const Layout l = makeLayout(s.w, s.h);
        std::vector<int> owner(static_cast<std::size_t>(s.w) * s.h, -1);
        for (int k = 0; k < kSubbands; ++k) {
            const Region& b = l.band[k];
            ASSERT_GE(b.w, 0);
            ASSERT_GE(b.h, 0);
            for (int y = b.y; y < b.y + b.h; ++y)
                for (int x = b.x; x < b.x + b.w; ++x) {
                    ASSERT_TRUE(x >= 0 && x < s.w && y >= 0 && y < s.h) << "subband " << k;
                    int& o = owner[static_cast<std::size_t>(y) * s.w + x];
                    ASSERT_EQ(o, -1) << "subbands " << o << " and " << k << " overlap at " << s.w << "x" << s.h;
                    o = k;
                }
        }
        for (int o : owner) ASSERT_NE(o, -1) << "uncovered sample at " << s.w << "x" << s.h;
    }
}

TEST(WsqWavelet, SubbandSizesOfA500PixelSquare) {
    const Layout l = makeLayout(500, 500);
    // 500 -> 250 -> 125 -> 63/62 -> 32/31 -> 16/16
    EXPECT_EQ(l.band[0].w, 16);
    EXPECT_EQ(l.band[3].w, 16);
    EXPECT_EQ(l.band[4].w, 31);    // highpass half of the 63-wide region
    EXPECT_EQ(l.band[51].w, 125);
    EXPECT_EQ(l.band[52].x, 250);  // coarse detail lies right of the low band
    EXPECT_EQ(l.band[60].w, 125);
}

TEST(WsqWavelet, ReconstructionUndoesDecomposition) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-128, 128);
    for (const Size s : kSizes) {
        std::vector<float> plane(static_cast<std::size_t>(s.w) * s.h);
        for (float& v : plane) v = value(rng);
        const Layout l = makeLayout(s.w, s.h);
        std::vector<float> work = plane;
        decompose(work, s.w, l, standardFilters());
        reconstruct(work, s.w, l, standardFilters());
        for (std::size_t i = 0; i < plane.size(); ++i)
            ASSERT_NEAR(work[i], plane[i], 2e-3) << s.w << "x" << s.h << " at " << i;
    }
}

TEST(WsqWavelet, ConstantImageHasOnlyALowpassResponse) {
    const int w = 64, h = 48;
    std::vector<float> plane(w * h, 10.0f);
    const Layout l = makeLayout(w, h);
    decompose(plane, w, l, standardFilters());
    for (int k = 1; k < kSubbands; ++k) {
        const Region& b = l.band[k];
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                ASSERT_NEAR(plane[y * w + x], 0.0f, 1e-3) << "subband " << k;
    }
    // Each of the five levels multiplies a constant by 2 (the lowpass gain squared).
    EXPECT_NEAR(plane[0], 10.0f * 32, 0.05);
}

}  // namespace
}  // namespace vz::wsq::detail
