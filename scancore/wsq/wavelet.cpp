#include "scancore/wsq/wavelet.h"

#include <algorithm>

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
    std::array<Rect, 4> split(const Rect& r, bool invX, bool invY, bool transformed = true) {
        if (transformed) l_.splits.push_back({r, invX, invY});
        const int lowW = (r.w + 1) / 2, highW = r.w / 2;
        const int lowH = (r.h + 1) / 2, highH = r.h / 2;
        const int leftW = invX ? highW : lowW, topH = invY ? highH : lowH;
        return {Rect{r.x, r.y, leftW, topH}, Rect{r.x + leftW, r.y, r.w - leftW, topH},
                Rect{r.x, r.y + topH, leftW, r.h - topH},
                Rect{r.x + leftW, r.y + topH, r.w - leftW, r.h - topH}};
    }
    // Children on the right (bottom) are inverted in x (y); see Split.
    static bool invX(int child) { return child & 1; }
    static bool invY(int child) { return child & 2; }

    void band(int k, const Rect& r) { l_.band[k] = r; }

    // Two levels of splitting into 16 subbands numbered from `first`,
    // grouped by the four intermediate regions.
    void sixteen(const Rect& r, bool ix, bool iy, int first) {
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
    const auto low = t.split(top[0], false, false);  // finest-frequency detail lies outside
    for (int q = 1; q < 3; ++q) {
        const auto four = t.split(top[q], t.invX(q), t.invY(q));
        for (int d = 0; d < 4; ++d) t.band(52 + 4 * (q - 1) + d, four[d]);
    }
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

    // Keep the split list in top-down order: each parent precedes its children.
    std::stable_sort(l.splits.begin(), l.splits.end(), [](const Split& a, const Split& b) {
        return static_cast<long>(a.r.w) * a.r.h > static_cast<long>(b.r.w) * b.r.h;
    });
    return l;
}

// ---- one-dimensional filtering ------------------------------------------

namespace {

// Mirror index m into [0, n) about the first and last sample.
inline int mirror(int m, int n) {
    if (n == 1) return 0;
    const int period = 2 * (n - 1);
    m %= period;
    if (m < 0) m += period;
    return m < n ? m : period - m;
}

constexpr int kPad = 8;  // longest half-filter we accept, plus room

// Splits n samples of `in` into lowpass and highpass halves in `out`.
void analyzeLine(const float* in, int n, float* out, bool inverted, const Filters& f,
                 std::vector<float>& ext) {
    if (n < 2) {  // a single sample passes through the lowpass branch only
        if (n == 1) out[0] = in[0] * (f.lo[0] + 2 * [&] { float s = 0; for (std::size_t k = 1; k < f.lo.size(); ++k) s += f.lo[k]; return s; }());
        return;
    }
    ext.resize(n + 2 * kPad);
    float* x = ext.data() + kPad;
    for (int m = -kPad; m < n + kPad; ++m) x[m] = in[mirror(m, n)];
    const int nLow = (n + 1) / 2, nHigh = n / 2;
    float* low = inverted ? out + nHigh : out;
    float* high = inverted ? out : out + nLow;
    const int a = static_cast<int>(f.lo.size()), b = static_cast<int>(f.hi.size());
    for (int i = 0; i < nLow; ++i) {
        const float* c = x + 2 * i;
        float s = f.lo[0] * c[0];
        for (int k = 1; k < a; ++k) s += f.lo[k] * (c[-k] + c[k]);
        low[i] = s;
    }
    for (int i = 0; i < nHigh; ++i) {
        const float* c = x + 2 * i + 1;
        float s = f.hi[0] * c[0];
        for (int k = 1; k < b; ++k) s += f.hi[k] * (c[-k] + c[k]);
        high[i] = s;
    }
}

// Inverse of analyzeLine. The synthesis filters follow from the analysis
// pair: lowpass (-1)^k hi[k], highpass (-1)^k lo[k].
void synthesizeLine(const float* in, int n, float* out, bool inverted, const Filters& f,
                    std::vector<float>& ext) {
    if (n < 2) {
        if (n == 1) {
            float s = f.lo[0];
            for (std::size_t k = 1; k < f.lo.size(); ++k) s += 2 * f.lo[k];
            out[0] = s != 0 ? in[0] / s : 0;
        }
        return;
    }
    const int nLow = (n + 1) / 2, nHigh = n / 2;
    const float* low = inverted ? in + nHigh : in;
    const float* high = inverted ? in : in + nLow;
    // Upsampled channels, interleaved: even samples lowpass, odd samples highpass.
    ext.resize(n + 2 * kPad);
    float* u = ext.data() + kPad;
    for (int m = -kPad; m < n + kPad; ++m) {
        const int j = mirror(m, n);
        u[m] = (j & 1) ? high[j >> 1] : low[j >> 1];
    }
    const int a = static_cast<int>(f.lo.size()), b = static_cast<int>(f.hi.size());
    for (int j = 0; j < n; ++j) {
        // Lowpass taps meet even samples, highpass taps odd samples.
        float s = 0;
        const bool odd = j & 1;
        // Taps k with j-k even use the lowpass synthesis filter (-1)^k hi[k].
        for (int k = -std::max(a, b) + 1; k < std::max(a, b); ++k) {
            const int idx = j - k;
            const int ak = k < 0 ? -k : k;
            const float sign = (ak & 1) ? -1.0f : 1.0f;
            const bool lowSample = ((idx & 1) == 0);
            if (lowSample) {
                if (ak < b) s += sign * f.hi[ak] * u[idx];
            } else {
                if (ak < a) s += sign * f.lo[ak] * u[idx];
            }
        }
        (void)odd;
        out[j] = s;
    }
}

void filterRows(std::vector<float>& p, int width, const Rect& r, bool inv, const Filters& f,
                bool forward) {
    std::vector<float> line(r.w), ext;
    for (int y = r.y; y < r.y + r.h; ++y) {
        float* row = p.data() + static_cast<std::size_t>(y) * width + r.x;
        std::copy(row, row + r.w, line.begin());
        if (forward) analyzeLine(line.data(), r.w, row, inv, f, ext);
        else synthesizeLine(line.data(), r.w, row, inv, f, ext);
    }
}

void filterColumns(std::vector<float>& p, int width, const Rect& r, bool inv, const Filters& f,
                   bool forward) {
    std::vector<float> line(r.h), res(r.h), ext;
    for (int x = r.x; x < r.x + r.w; ++x) {
        float* col = p.data() + static_cast<std::size_t>(r.y) * width + x;
        for (int i = 0; i < r.h; ++i) line[i] = col[static_cast<std::size_t>(i) * width];
        if (forward) analyzeLine(line.data(), r.h, res.data(), inv, f, ext);
        else synthesizeLine(line.data(), r.h, res.data(), inv, f, ext);
        for (int i = 0; i < r.h; ++i) col[static_cast<std::size_t>(i) * width] = res[i];
    }
}

}  // namespace

void decompose(std::vector<float>& plane, int width, const Layout& layout, const Filters& f) {
    for (const Split& s : layout.splits) {
        filterRows(plane, width, s.r, s.invertX, f, true);
        filterColumns(plane, width, s.r, s.invertY, f, true);
    }
}

void reconstruct(std::vector<float>& plane, int width, const Layout& layout, const Filters& f) {
    for (auto it = layout.splits.rbegin(); it != layout.splits.rend(); ++it) {
        filterColumns(plane, width, it->r, it->invertY, f, false);
        filterRows(plane, width, it->r, it->invertX, f, false);
    }
}

}  // namespace vz::wsq::detail
