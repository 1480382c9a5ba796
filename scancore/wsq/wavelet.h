// The 9/7 biorthogonal filter bank and the 64-subband decomposition tree.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace vz::wsq::detail {

// Symmetric analysis filters, centre tap first: lo has 5 taps of a 9-tap
// filter, hi 4 taps of a 7-tap one. Lowpass outputs sit on even samples,
// highpass outputs on odd ones; lines are extended by whole-sample mirroring.
struct Filters {
    std::vector<float> lo;
    std::vector<float> hi;
};
const Filters& standardFilters();
constexpr unsigned kMaxFilterLength = 15;

// A region of the coefficient plane by its origin and size.
struct Region {
    int x = 0, y = 0, w = 0, h = 0;
};

// One four-way split of a region. A region that lies to the right of (below)
// its sibling came from a highpass channel: its lowpass half is stored after
// its highpass half so the subbands stay in frequency order.
struct Split {
    Region r;
    bool invertX = false;
    bool invertY = false;
};

constexpr int kSubbands = 64;
constexpr int kCodedSubbands = 60;  // the four finest diagonal subbands are dropped
constexpr int kBlocks = 3;
// First subband of each coded block, and the end of the last.
constexpr std::array<int, kBlocks + 1> kBlockStart = {0, 19, 52, 60};

struct Layout {
    std::array<Region, kSubbands> band;
    std::vector<Split> splits;  // parents before children
};
Layout makeLayout(int width, int height);

// In-place transforms of a width-wide plane of coefficients.
void decompose(std::span<float> plane, int width, const Layout& layout, const Filters& f);
void reconstruct(std::span<float> plane, int width, const Layout& layout, const Filters& f);

}  // namespace vz::wsq::detail
