#include "scancore/wsq/wavelet.h"

#include <algorithm>
#include <cstring>

#include "scancore/wsq/codec.h"

namespace vz::wsq::detail {

const Filters& standardFilters() {
    static const Filters f{
        {0.85269867900940f, 0.37740285561265f, -0.11062440441842f, -0.02384946501938f,
         0.03782845550699f},
        {0.78848561640566f, -0.41809227322221f, -0.04068941760956f, 0.06453888262893f},
    };
    return f;
}

// ---- the tree -----------------------------------------------------------

namespace {

class TreeBuilder {
public:
    explicit TreeBuilder(Layout& l) : l_(l) {}

    // Splits r; children come back top-left, top-right, bottom-left, bottom-right.
    // Each split is listed before those of its children.
    std::array<Region, 4> split(const Region& r, bool invX, bool invY, bool transformed = true) {
        if (transformed) l_.splits.push_back({r, invX, invY});
        const int lowW = (r.w + 1) / 2, highW = r.w / 2;
        const int lowH = (r.h + 1) / 2, highH = r.h / 2;
        const int leftW = invX ? highW : lowW, topH = invY ? highH : lowH;
        return {Region{r.x, r.y, leftW, topH}, Region{r.x + leftW, r.y, r.w - leftW, topH},
                Region{r.x, r.y + topH, leftW, r.h - topH},
                Region{r.x + leftW, r.y + topH, r.w - leftW, r.h - topH}};
    }
    // Children on the right (bottom) are inverted in x (y); see Split.
    static bool invX(int child) { return child & 1; }
    static bool invY(int child) { return child & 2; }

    void band(int k, const Region& r) { l_.band[k] = r; }

    // Two levels of splitting into 16 subbands numbered from `first`,
    // grouped by the four intermediate regions.
    void sixteen(const Region& r, bool ix, bool iy, int first) {
        const auto mid = split(r, ix, iy);
        for (int c = 0; c < 4; ++c) {
            const auto leaf = split(mid[c], invX(c), invY(c));
            for (int d = 0; d < 4; ++d) band(first + 4 * c + d, leaf[d]);
        }
    }

private:
    Layout& l_;
};

}  // namespace

Layout makeLayout(int width, int height) {
    Layout l;
    TreeBuilder t(l);
    const auto top = t.split({0, 0, width, height}, false, false);
    const auto low = t.split(top[0], false, false);
    for (int q = 1; q < 3; ++q) {
        const auto four = t.split(top[q], t.invX(q), t.invY(q));
        for (int d = 0; d < 4; ++d) t.band(52 + 4 * (q - 1) + d, four[d]);
    }
    // The diagonal detail of the first level is never coded, so never split.
    const auto diag = t.split(top[3], true, true, false);
    for (int d = 0; d < 4; ++d) t.band(60 + d, diag[d]);
    t.band(51, low[3]);

    // The lowest band: subbands 0-18, with the lowest corner split once more.
    const auto base = t.split(low[0], false, false);
    const auto corner = t.split(base[0], false, false);
    const auto finest = t.split(corner[0], false, false);
    for (int d = 0; d < 4; ++d) t.band(d, finest[d]);
    for (int d = 1; d < 4; ++d) t.band(3 + d, corner[d]);
    for (int c = 1; c < 4; ++c) {
        const auto leaf = t.split(base[c], t.invX(c), t.invY(c));
        for (int d = 0; d < 4; ++d) t.band(7 + 4 * (c - 1) + d, leaf[d]);
    }
    t.sixteen(low[1], true, false, 19);
    t.sixteen(low[2], false, true, 35);
    return l;
}

// ---- filtering ------------------------------------------------------------

namespace {

constexpr int kMaxHalf = (kMaxFilterLength + 1) / 2;

// Mirror index m into [0, n) about the first and last sample.
inline int mirror(int m, int n) {
    if (n == 1) return 0;
    const int period = 2 * (n - 1);
    m %= period;
    if (m < 0) m += period;
    return m < n ? m : period - m;
}

// Taps in the form the loops use. Synthesis works on the upsampled channels
// interleaved (lowpass on even samples, highpass on odd ones): an output
// sample of parity p weighs the sample k places before it with
// synthesis[p][k + kMaxHalf]. The synthesis filters follow from the analysis
// pair: lowpass (-1)^k hi[k], highpass (-1)^k lo[k].
struct Kernel {
    int lowHalf, highHalf;
    float lo[kMaxHalf], hi[kMaxHalf];
    float synthesis[2][2 * kMaxHalf + 1];
    float dcGain;  // lowpass response to a constant
    // The non-zero synthesis taps of each parity, in the order the sums add them.
    struct Taps {
        int count = 0;
        int offset[2 * kMaxHalf + 1];
        float weight[2 * kMaxHalf + 1];
    } taps[2];

    explicit Kernel(const Filters& f)
        : lowHalf(static_cast<int>(f.lo.size())), highHalf(static_cast<int>(f.hi.size())) {
        std::fill(std::begin(lo), std::end(lo), 0.0f);
        std::fill(std::begin(hi), std::end(hi), 0.0f);
        std::copy(f.lo.begin(), f.lo.end(), lo);
        std::copy(f.hi.begin(), f.hi.end(), hi);
        dcGain = lo[0];
        for (int k = 1; k < lowHalf; ++k) dcGain += 2 * lo[k];
        for (int p = 0; p < 2; ++p)
            for (int k = -kMaxHalf; k <= kMaxHalf; ++k) {
                const int ak = k < 0 ? -k : k;
                const float sign = (ak & 1) ? -1.0f : 1.0f;
                const bool fromLowpass = ((p - k) & 1) == 0;
                float w = 0;
                if (fromLowpass && ak < highHalf) w = sign * hi[ak];
                if (!fromLowpass && ak < lowHalf) w = sign * lo[ak];
                synthesis[p][k + kMaxHalf] = w;
            }
        for (int p = 0; p < 2; ++p)
            for (int t = -reach(); t <= reach(); ++t)
                if (const float w = synthesis[p][t + kMaxHalf]; w != 0) {
                    taps[p].offset[taps[p].count] = t;
                    taps[p].weight[taps[p].count++] = w;
                }
    }
    int reach() const { return std::max(lowHalf, highHalf) - 1; }
};

// Where sample m of a line of n lies once the line is mirrored at both ends,
// for m in [-kMaxHalf, n + kMaxHalf).
struct MirrorMap {
    std::vector<int> at;
    void build(int n) {
        at.resize(n + 2 * kMaxHalf);
        for (int m = -kMaxHalf; m < n + kMaxHalf; ++m) at[m + kMaxHalf] = mirror(m, n);
    }
    // For synthesis: the stored position of each interleaved sample, the
    // lowpass half (even samples) after the highpass one when inverted.
    void buildInterleaved(int n, bool inverted) {
        build(n);
        const int nLow = (n + 1) / 2, nHigh = n / 2;
        for (int& j : at) {
            const int i = j >> 1;
            j = (j & 1) ? (inverted ? i : nLow + i) : (inverted ? nHigh + i : i);
        }
    }
    int operator()(int m) const { return at[m + kMaxHalf]; }
};

// Helpers of the filter loops, inlined into each build of those.
#define WSQ_INLINE inline __attribute__((always_inline))

// Columns are filtered kStrip at a time: sample m of each is the vector
// in[m * kStrip .. + kStrip), so every step runs along a row of memory and the
// sums of one output row stay in registers. Only `lanes` of them are stored.
constexpr int kStrip = 16;
// Every function passing these vectors is local to this file, so the
// calling-convention note GCC gives for them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float Vec8 __attribute__((vector_size(8 * sizeof(float))));
typedef int Vec8i __attribute__((vector_size(8 * sizeof(int))));
struct Lanes {
    Vec8 a, b;
};
WSQ_INLINE Lanes load(const float* p) {
    Lanes v;
    std::memcpy(&v.a, p, sizeof v.a);
    std::memcpy(&v.b, p + 8, sizeof v.b);
    return v;
}
WSQ_INLINE Lanes operator+(const Lanes& x, const Lanes& y) { return {x.a + y.a, x.b + y.b}; }
WSQ_INLINE Lanes operator*(float f, const Lanes& x) { return {f * x.a, f * x.b}; }
WSQ_INLINE Lanes& operator+=(Lanes& x, const Lanes& y) { return x = x + y; }
WSQ_INLINE void store(float* o, const Lanes& v, int lanes) {
    if (lanes == kStrip) {
        std::memcpy(o, &v.a, sizeof v.a);
        std::memcpy(o + 8, &v.b, sizeof v.b);
        return;
    }
    float all[kStrip];
    std::memcpy(all, &v.a, sizeof v.a);
    std::memcpy(all + 8, &v.b, sizeof v.b);
    for (int l = 0; l < lanes; ++l) o[l] = all[l];
}

// The filter loops below are written once with the tap counts as template
// arguments: the standard filters get fully unrolled copies, any other
// filter (0) the general loop.

template <int LowHalf, int HighHalf>
WSQ_INLINE void analyzeColumnsWith(const float* in, float* out, std::size_t outStride, int n,
                                   int lanes, bool inverted, const Kernel& k, const MirrorMap& map) {
    const int nLow = (n + 1) / 2, nHigh = n / 2;
    auto sample = [&](int m) { return load(in + static_cast<std::size_t>(map(m)) * kStrip); };
    auto emit = [&](int to, int centre, const float* f, int half) {
        Lanes acc = f[0] * sample(centre);
        for (int t = 1; t < half; ++t) acc += f[t] * (sample(centre - t) + sample(centre + t));
        store(out + static_cast<std::size_t>(to) * outStride, acc, lanes);
    };
    const int lowHalf = LowHalf ? LowHalf : k.lowHalf, highHalf = HighHalf ? HighHalf : k.highHalf;
    for (int i = 0; i < nLow; ++i) emit(inverted ? nHigh + i : i, 2 * i, k.lo, lowHalf);
    for (int i = 0; i < nHigh; ++i) emit(inverted ? i : nLow + i, 2 * i + 1, k.hi, highHalf);
}

WSQ_VECTOR_CLONES void analyzeColumns(const float* in, float* out, std::size_t outStride, int n,
                                      int lanes, bool inverted, const Kernel& k, const MirrorMap& map) {
    if (n == 1) store(out, k.dcGain * load(in), lanes);
    else if (k.lowHalf == 5 && k.highHalf == 4) analyzeColumnsWith<5, 4>(in, out, outStride, n, lanes, inverted, k, map);
    else analyzeColumnsWith<0, 0>(in, out, outStride, n, lanes, inverted, k, map);
}

// `at` gives the strip row holding interleaved sample j (lowpass even,
// highpass odd) of the mirrored line.
template <int EvenTaps, int OddTaps>
WSQ_INLINE void synthesizeColumnsWith(const float* in, float* out, std::size_t outStride, int n,
                                      int lanes, const Kernel& k, const MirrorMap& at) {
    auto sample = [&](int j) { return load(in + static_cast<std::size_t>(at(j)) * kStrip); };
    auto emit = [&](int j, const Kernel::Taps& taps, int count) {
        Lanes acc = {};  // filters read from a file may be all zeros
        if (count > 0) acc = taps.weight[0] * sample(j - taps.offset[0]);
        for (int t = 1; t < count; ++t) acc += taps.weight[t] * sample(j - taps.offset[t]);
        store(out + static_cast<std::size_t>(j) * outStride, acc, lanes);
    };
    const int evenTaps = EvenTaps ? EvenTaps : k.taps[0].count, oddTaps = OddTaps ? OddTaps : k.taps[1].count;
    for (int j = 0; j + 1 < n; j += 2) {
        emit(j, k.taps[0], evenTaps);
        emit(j + 1, k.taps[1], oddTaps);
    }
    if (n & 1) emit(n - 1, k.taps[0], evenTaps);
}

WSQ_VECTOR_CLONES void synthesizeColumns(const float* in, float* out, std::size_t outStride, int n,
                                         int lanes, const Kernel& k, const MirrorMap& at) {
    if (n == 1) store(out, (k.dcGain != 0 ? 1 / k.dcGain : 0) * load(in), lanes);
    else if (k.taps[0].count == 7 && k.taps[1].count == 9) synthesizeColumnsWith<7, 9>(in, out, outStride, n, lanes, k, at);
    else synthesizeColumnsWith<0, 0>(in, out, outStride, n, lanes, k, at);
}

// Rows are split into their even and odd samples, so that every tap of a
// filter reads a contiguous stretch of one half; eight outputs are summed in
// registers at a time.
struct RowScratch {
    std::vector<float> even, odd, outEven, outOdd;
};
// Taps reach at most half their length past a sample of either half, and the
// last group of eight may read up to seven samples beyond that.
constexpr int kRowPad = (kMaxHalf + 1) / 2;
constexpr int kRowSlack = 7;

WSQ_INLINE Vec8 load8(const float* p) {
    Vec8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
WSQ_INLINE void store8(float* o, const Vec8& v, int lanes) {
    if (lanes >= 8) {
        std::memcpy(o, &v, sizeof v);
        return;
    }
    float all[8];
    std::memcpy(all, &v, sizeof v);
    for (int l = 0; l < lanes; ++l) o[l] = all[l];
}

// out[i] = f[0] c[i] + the sum over t of f[t] (a[t][i] + b[t][i]), for i < n.
template <int Half>
WSQ_INLINE void symmetricTaps(float* out, int n, const float* c, const float* const* a,
                              const float* const* b, const float* f, int half) {
    if (Half) half = Half;
    for (int i = 0; i < n; i += 8) {
        Vec8 acc = f[0] * load8(c + i);
        for (int t = 1; t < half; ++t) acc += f[t] * (load8(a[t] + i) + load8(b[t] + i));
        store8(out + i, acc, n - i);
    }
}
WSQ_INLINE void symmetricTaps(float* out, int n, const float* c, const float* const* a,
                              const float* const* b, const float* f, int half) {
    if (half == 5) symmetricTaps<5>(out, n, c, a, b, f, half);
    else if (half == 4) symmetricTaps<4>(out, n, c, a, b, f, half);
    else symmetricTaps<0>(out, n, c, a, b, f, half);
}

// out[i] = the sum over t of w[t] src[t][i], for i < n.
template <int Count>
WSQ_INLINE void weightedTaps(float* out, int n, const float* const* src, const float* w, int count) {
    if (Count) count = Count;
    for (int i = 0; i < n; i += 8) {
        Vec8 acc = w[0] * load8(src[0] + i);
        for (int t = 1; t < count; ++t) acc += w[t] * load8(src[t] + i);
        store8(out + i, acc, n - i);
    }
}
WSQ_INLINE void weightedTaps(float* out, int n, const float* const* src, const float* w, int count) {
    if (count == 0) std::fill_n(out, n, 0.0f);  // filters read from a file may be all zeros
    else if (count == 7) weightedTaps<7>(out, n, src, w, count);
    else if (count == 9) weightedTaps<9>(out, n, src, w, count);
    else weightedTaps<0>(out, n, src, w, count);
}

WSQ_VECTOR_CLONES void analyzeRow(float* row, int n, bool inverted, const Kernel& k, RowScratch& s) {
    if (n < 2) {
        if (n == 1) row[0] *= k.dcGain;
        return;
    }
    const int nLow = (n + 1) / 2, nHigh = n / 2;
    s.even.resize(nLow + 2 * kRowPad + kRowSlack);
    s.odd.resize(nLow + 2 * kRowPad + kRowSlack);
    float* even = s.even.data() + kRowPad;  // even[j] = x[2j]
    float* odd = s.odd.data() + kRowPad;    // odd[j] = x[2j + 1]
    int j = 0;
    for (; j + 8 <= nHigh; j += 8) {
        const Vec8 v0 = load8(row + 2 * j), v1 = load8(row + 2 * j + 8);
        store8(even + j, __builtin_shufflevector(v0, v1, 0, 2, 4, 6, 8, 10, 12, 14), 8);
        store8(odd + j, __builtin_shufflevector(v0, v1, 1, 3, 5, 7, 9, 11, 13, 15), 8);
    }
    for (; j < nHigh; ++j) {
        even[j] = row[2 * j];
        odd[j] = row[2 * j + 1];
    }
    for (int j = -kRowPad; j < 0; ++j) {
        even[j] = row[mirror(2 * j, n)];
        odd[j] = row[mirror(2 * j + 1, n)];
    }
    for (int j = nHigh; j < nLow + kRowPad; ++j) {
        even[j] = row[mirror(2 * j, n)];
        odd[j] = row[mirror(2 * j + 1, n)];
    }
    float* low = inverted ? row + nHigh : row;
    float* high = inverted ? row : row + nLow;
    // low[i] = sum of lo[t] (x[2i - t] + x[2i + t]); high[i] likewise about 2i + 1.
    const float *a[kMaxHalf], *b[kMaxHalf];
    for (int t = 1; t < k.lowHalf; ++t) {
        a[t] = t % 2 == 0 ? even - t / 2 : odd - (t + 1) / 2;
        b[t] = t % 2 == 0 ? even + t / 2 : odd + (t - 1) / 2;
    }
    symmetricTaps(low, nLow, even, a, b, k.lo, k.lowHalf);
    for (int t = 1; t < k.highHalf; ++t) {
        a[t] = t % 2 == 0 ? odd - t / 2 : even - (t - 1) / 2;
        b[t] = t % 2 == 0 ? odd + t / 2 : even + (t + 1) / 2;
    }
    symmetricTaps(high, nHigh, odd, a, b, k.hi, k.highHalf);
}

WSQ_VECTOR_CLONES void synthesizeRow(float* row, int n, bool inverted, const Kernel& k, RowScratch& s) {
    if (n < 2) {
        if (n == 1) row[0] = k.dcGain != 0 ? row[0] / k.dcGain : 0;
        return;
    }
    const int nLow = (n + 1) / 2, nHigh = n / 2;
    const float* low = inverted ? row + nHigh : row;
    const float* high = inverted ? row : row + nLow;
    // The interleaved upsampled signal u (lowpass on even samples, highpass
    // on odd ones), mirrored at both ends, held as even[j] = u[2j], odd[j] = u[2j + 1].
    s.even.resize(nLow + 2 * kRowPad + kRowSlack);
    s.odd.resize(nLow + 2 * kRowPad + kRowSlack);
    float* even = s.even.data() + kRowPad;
    float* odd = s.odd.data() + kRowPad;
    std::copy_n(low, nLow, even);
    std::copy_n(high, nHigh, odd);
    auto u = [&](int m) { return (m & 1) ? high[m >> 1] : low[m >> 1]; };
    for (int j = -kRowPad; j < 0; ++j) {
        even[j] = u(mirror(2 * j, n));
        odd[j] = u(mirror(2 * j + 1, n));
    }
    for (int j = nLow; j < nLow + kRowPad; ++j) even[j] = u(mirror(2 * j, n));
    for (int j = nHigh; j < nLow + kRowPad; ++j) odd[j] = u(mirror(2 * j + 1, n));
    s.outEven.resize(nLow);
    s.outOdd.resize(nHigh);
    float* outEven = s.outEven.data();
    float* outOdd = s.outOdd.data();
    // x[2i] = sum over t of w0[t] u[2i - t]; x[2i + 1] = sum of w1[t] u[2i + 1 - t].
    const float* src[2 * kMaxHalf + 1];
    const Kernel::Taps& t0 = k.taps[0];
    for (int i = 0; i < t0.count; ++i) {
        const int t = t0.offset[i];
        src[i] = (t & 1) == 0 ? even - t / 2 : odd - (t + 1) / 2;
    }
    weightedTaps(outEven, nLow, src, t0.weight, t0.count);
    const Kernel::Taps& t1 = k.taps[1];
    for (int i = 0; i < t1.count; ++i) {
        const int t = t1.offset[i];
        src[i] = (t & 1) == 0 ? odd - t / 2 : even - (t - 1) / 2;
    }
    weightedTaps(outOdd, nHigh, src, t1.weight, t1.count);
    int i = 0;
    for (; i + 8 <= nHigh; i += 8) {
        const Vec8 e = load8(outEven + i), o = load8(outOdd + i);
        store8(row + 2 * i, __builtin_shufflevector(e, o, 0, 8, 1, 9, 2, 10, 3, 11), 8);
        store8(row + 2 * i + 8, __builtin_shufflevector(e, o, 4, 12, 5, 13, 6, 14, 7, 15), 8);
    }
    for (; i < nHigh; ++i) {
        row[2 * i] = outEven[i];
        row[2 * i + 1] = outOdd[i];
    }
    if (nLow > nHigh) row[n - 1] = outEven[nLow - 1];
}

// Scratch space reused by every split of one transform.
struct Scratch {
    std::vector<float> strip;
    MirrorMap map;
    RowScratch row;
};

// One region of the plane, filtered along its rows or its columns.
class RegionFilter {
public:
    RegionFilter(std::span<float> plane, int width, const Region& r, const Kernel& k, Scratch& s)
        : plane_(plane), width_(width), r_(r), k_(k), s_(s) {}

    void rows(bool inverted, bool forward) {
        for (int y = r_.y; y < r_.y + r_.h; ++y) {
            if (forward) analyzeRow(rowAt(y), r_.w, inverted, k_, s_.row);
            else synthesizeRow(rowAt(y), r_.w, inverted, k_, s_.row);
        }
    }

    // Each strip of columns is copied out whole, then filtered back into place.
    void columns(bool inverted, bool forward) {
        if (r_.w == 0 || r_.h == 0) return;
        s_.strip.resize(static_cast<std::size_t>(kStrip) * r_.h);
        if (forward) s_.map.build(r_.h);
        else s_.map.buildInterleaved(r_.h, inverted);
        for (int x = 0; x < r_.w; x += kStrip) {
            const int lanes = std::min(kStrip, r_.w - x);
            float* strip = s_.strip.data();
            if (lanes == kStrip) {
                for (int i = 0; i < r_.h; ++i) std::memcpy(strip + i * kStrip, rowAt(r_.y + i) + x, sizeof(float) * kStrip);
            } else {
                for (int i = 0; i < r_.h; ++i) std::copy_n(rowAt(r_.y + i) + x, lanes, strip + i * kStrip);
            }
            if (forward) analyzeColumns(strip, rowAt(r_.y) + x, width_, r_.h, lanes, inverted, k_, s_.map);
            else synthesizeColumns(strip, rowAt(r_.y) + x, width_, r_.h, lanes, k_, s_.map);
        }
    }

private:
    float* rowAt(int y) { return plane_.data() + static_cast<std::size_t>(y) * width_ + r_.x; }

    std::span<float> plane_;
    int width_;
    Region r_;
    const Kernel& k_;
    Scratch& s_;
};

}  // namespace

void decompose(std::span<float> plane, int width, const Layout& layout, const Filters& f) {
    const Kernel k(f);
    Scratch scratch;
    for (const Split& s : layout.splits) {
        RegionFilter r(plane, width, s.r, k, scratch);
        r.rows(s.invertX, true);
        r.columns(s.invertY, true);
    }
}

void reconstruct(std::span<float> plane, int width, const Layout& layout, const Filters& f) {
    const Kernel k(f);
    Scratch scratch;
    for (auto it = layout.splits.rbegin(); it != layout.splits.rend(); ++it) {
        RegionFilter r(plane, width, it->r, k, scratch);
        r.columns(it->invertY, false);
        r.rows(it->invertX, false);
    }
}

}  // namespace vz::wsq::detail
