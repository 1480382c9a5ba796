#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "scancore/wsq/huffman.h"
#include "scancore/wsq/quantizer.h"

namespace vz::wsq::detail {
namespace {

// The block's coefficients quantized one at a time, in block order.
std::vector<int> plainQuantize(const std::vector<float>& plane, int width, const Layout& l,
                               const QuantTable& t, int block) {
    std::vector<int> out;
    for (int k = kBlockStart[block]; k < kBlockStart[block + 1]; ++k) {
        if (t.q[k] <= 0) continue;
        const Region& b = l.band[k];
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) {
                const double a = plane[static_cast<std::size_t>(y) * width + x];
                const double m = std::fabs(a) - t.zero[k] / 2;
                int p = 0;
                if (m > 0) p = static_cast<int>(std::min(m * (1 / t.q[k]), 65534.0)) + 1;
                out.push_back(a < 0 ? -p : p);
            }
    }
    return out;
}

TEST(WsqQuantizer, BlockSymbolsMatchCoefficientByCoefficientQuantization) {
    // Odd sizes give subband rows that are no multiple of the stretches the
    // quantizer skips at once; zero runs cross rows and subbands.
    const int w = 141, h = 77;
    const Layout l = makeLayout(w, h);
    std::mt19937 rng(11);
    std::vector<float> plane(static_cast<std::size_t>(w) * h);
    for (float& v : plane) {
        const unsigned r = rng() % 1000;
        if (r < 850) v = 0.3f * std::uniform_real_distribution<float>(-1, 1)(rng);  // in the zero bin
        else if (r < 990) v = std::uniform_real_distribution<float>(-60, 60)(rng);
        else if (r < 998) v = std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);  // escapes, clamped
        else v = std::numeric_limits<float>::quiet_NaN();
    }
    QuantTable t;
    for (int k = 0; k < kCodedSubbands; ++k) {
        if (k % 7 == 3) continue;  // not coded
        t.q[k] = 0.5 + 0.05 * k;
        t.zero[k] = 1.2 * t.q[k];
    }
    for (int block = 0; block < kBlocks; ++block) {
        const auto expected = toSymbols(plainQuantize(plane, w, l, t, block));
        const auto actual = quantizeBlock(plane, w, l, t, block);
        ASSERT_EQ(actual.size(), expected.size()) << "block " << block;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(actual[i].code, expected[i].code) << "block " << block << " symbol " << i;
            ASSERT_EQ(actual[i].extraBits, expected[i].extraBits) << "block " << block << " symbol " << i;
            ASSERT_EQ(actual[i].extra, expected[i].extra) << "block " << block << " symbol " << i;
        }
    }
}

}  // namespace
}  // namespace vz::wsq::detail
