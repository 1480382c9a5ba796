// Sums of per-pixel values over square windows, in a constant number of operations a
// pixel whatever the window size: running column sums over a ring of rows, and a
// running sum along the row. Windows are clipped to a region; a window larger than the
// image simply covers all of it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/rect.h"
#include "scancore/imaging/vector_path.h"

namespace vz::fp {

// The pixels whose values count, right and bottom inside.
using Region = vz::Rect;

inline Region WholeImage(int width, int height) { return {0, 0, width - 1, height - 1}; }
inline Region InnerImage(int width, int height) { return {1, 1, width - 2, height - 2}; }

// For every pixel (x, y) of the width x height image, in raster order, calls
// emit(x, y, sums, count) with the N channel sums over the window of radius r centred on
// it, clipped to `region`, and the number of region pixels in that window. The values are
// read once each, row by row, through value(x, y, out) for the pixels of the region.
template <int N, class Value, class Emit>
void SumOverWindows(int width, int height, int r, Region g, Value&& value, Emit&& emit) {
    g.left = std::max(g.left, 0);
    g.top = std::max(g.top, 0);
    g.right = std::min(g.right, width - 1);
    g.bottom = std::min(g.bottom, height - 1);
    if (vz::inclusive::isEmpty(g)) {
        const std::int32_t zero[N] = {};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) emit(x, y, zero, 0);
        return;
    }
    const int rw = g.right - g.left + 1, rh = g.bottom - g.top + 1;
    const int ring = std::min(2 * r + 1, rh);
    std::vector<std::int32_t> rowStore(static_cast<std::size_t>(ring) * rw * N);
    std::vector<std::int32_t> columnStore(static_cast<std::size_t>(rw) * N, 0);
    // Plain pointers: the callbacks' byte stores could otherwise make the compiler reload them.
    std::int32_t* const rows = rowStore.data();
    std::int32_t* const column = columnStore.data();
    int added = g.top, removed = g.top;
    for (int y = 0; y < height; ++y) {
        const int lo = std::max(y - r, g.top), hi = std::min(y + r, g.bottom);
        // In the middle rows one row leaves as one enters: its ring slot takes the new one.
        if (removed < std::min(lo, added) && added <= hi && removed + 1 == std::min(lo, added) && added == hi &&
            (removed - g.top) % ring == (added - g.top) % ring) {
            std::int32_t* row = &rows[static_cast<std::size_t>((added - g.top) % ring) * rw * N];
            for (int x = g.left; x <= g.right; ++x) {
                std::int32_t* slot = row + (x - g.left) * N;
                std::int32_t* col = &column[(x - g.left) * N];
                std::int32_t v[N];
                value(x, added, v);
                for (int c = 0; c < N; ++c) {
                    col[c] += v[c] - slot[c];
                    slot[c] = v[c];
                }
            }
            ++removed;
            ++added;
        }
        while (removed < std::min(lo, added)) {
            const std::int32_t* row = &rows[static_cast<std::size_t>((removed - g.top) % ring) * rw * N];
            for (int i = 0; i < rw * N; ++i) column[i] -= row[i];
            ++removed;
        }
        while (added <= hi) {
            std::int32_t* row = &rows[static_cast<std::size_t>((added - g.top) % ring) * rw * N];
            for (int x = g.left; x <= g.right; ++x) value(x, added, row + (x - g.left) * N);
            for (int i = 0; i < rw * N; ++i) column[i] += row[i];
            ++added;
        }
        const int rowsIn = std::max(0, std::min(hi, added - 1) - std::max(lo, removed) + 1);
        std::int32_t sum[N] = {};
        int cl = g.left, ch = g.left - 1;  // columns now in the running sum
        auto clipped = [&](int x) {
            const int wlo = std::max(x - r, g.left), whi = std::min(x + r, g.right);
            while (ch < whi) {
                ++ch;
                for (int c = 0; c < N; ++c) sum[c] += column[(ch - g.left) * N + c];
            }
            while (cl < wlo) {
                if (cl <= ch)
                    for (int c = 0; c < N; ++c) sum[c] -= column[(cl - g.left) * N + c];
                ++cl;
            }
            const int cols = std::max(0, whi - std::max(wlo, cl) + 1);
            emit(x, y, static_cast<const std::int32_t*>(sum), rowsIn * (whi >= wlo ? cols : 0));
        };
        // Where the whole window lies inside the region, one column enters and one leaves.
        const int fastFrom = g.left + r + 1, fastTo = g.right - r;
        int x = 0;
        for (; x < width && x < fastFrom; ++x) clipped(x);
        if (x <= fastTo && ch == x + r - 1 && cl == x - r - 1) {
            const int count = rowsIn * (2 * r + 1);
            const std::int32_t* in = &column[(x + r - g.left) * N];
            const std::int32_t* out = &column[(x - r - 1 - g.left) * N];
            for (; x <= fastTo; ++x, in += N, out += N) {
                for (int c = 0; c < N; ++c) sum[c] += in[c] - out[c];
                emit(x, y, static_cast<const std::int32_t*>(sum), count);
            }
            ch = fastTo + r;
            cl = fastTo - r;
        }
        for (; x < width; ++x) clipped(x);
    }
}

namespace detail {

// column[i] += fresh[i] - old[i]: the one pass over the column sums of a middle row.
template <class T>
inline void ReplaceRowBody(std::int32_t* column, const T* fresh, const T* old, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) column[i] += fresh[i] - old[i];
}
#if VZ_HAVE_AVX2_PATH
template <class T>
VZ_TARGET_AVX2 void ReplaceRowAvx2(std::int32_t* column, const T* fresh, const T* old, std::size_t length) {
    ReplaceRowBody(column, fresh, old, length);
}
#endif
template <class T>
void ReplaceRow(std::int32_t* column, const T* fresh, const T* old, std::size_t length) {
#if VZ_HAVE_AVX2_PATH
    if (UseAvx2()) return ReplaceRowAvx2(column, fresh, old, length);
#endif
    ReplaceRowBody(column, fresh, old, length);
}

}  // namespace detail

// Row-at-a-time form for callers that fill and read whole rows in vector loops. Each
// row y0..y1 holds `length` values, filled once each, in order, by values(y, row) (for
// several channels, interleaved or in planes: the sums keep the same layout). For every
// row y of an image `height` rows high, columns(y, sums, rowsIn) then gets the sums of
// each value over the rows max(y - r, y0)..min(y + r, y1), rowsIn of them. T holds one
// value: a ring keeps the last 2r + 1 rows to take them out again.
template <class T, class Values, class Columns>
void SumColumnsOverRows(int height, int r, int y0, int y1, std::size_t length, Values&& values, Columns&& columns) {
    const int ring = std::max(1, std::min(2 * r + 1, y1 - y0 + 1));
    // One row more than the ring: a row is filled into the spare one before the row it
    // replaces has been taken out, so that both go in one pass over the sums.
    std::vector<T> rowStore(static_cast<std::size_t>(ring + 1) * length);
    std::vector<T*> slots(ring + 1);
    for (int k = 0; k <= ring; ++k) slots[k] = rowStore.data() + static_cast<std::size_t>(k) * length;
    std::vector<std::int32_t> columnStore(length, 0);
    std::int32_t* const column = columnStore.data();
    int added = y0, removed = y0;
    for (int y = 0; y < height; ++y) {
        const int lo = std::max(y - r, y0), hi = std::min(y + r, y1);
        if (removed + 1 == lo && removed < added && added == hi) {
            T* const fresh = slots[ring];
            T* const old = slots[(removed - y0) % ring];
            values(added, fresh);
            detail::ReplaceRow(column, fresh, old, length);
            std::swap(slots[ring], slots[(added - y0) % ring]);
            ++removed;
            ++added;
        }
        // At most `ring` rows are ever held, so a row leaves its slot before another takes it.
        for (; removed < std::min(lo, added); ++removed) {
            const T* row = slots[(removed - y0) % ring];
            for (std::size_t i = 0; i < length; ++i) column[i] -= row[i];
        }
        for (; added <= hi; ++added) {
            T* row = slots[(added - y0) % ring];
            values(added, row);
            for (std::size_t i = 0; i < length; ++i) column[i] += row[i];
        }
        columns(y, static_cast<const std::int32_t*>(column), std::max(0, hi - lo + 1));
    }
}

// Number of the region's columns in the window of radius r around column x.
inline int ColumnsInWindow(int x, int r, Region g) {
    return std::max(0, std::min(x + r, g.right) - std::max(x - r, g.left) + 1);
}

// Window sums along a row of column sums, K channels interleaved: out[x * K + c],
// 0 <= x < width, is the sum of column[(i - g.left) * K + c] over the region's columns i in
// the window of radius r around x. Sums wrap modulo 2^32, so a window sum that fits 32
// bits comes out exact.
namespace detail {

// K running sums modulo 2^32; four of them as one vector.
template <int K>
struct RowSums {
    std::uint32_t s[K] = {};
    void Add(const std::int32_t* p) {
        for (int c = 0; c < K; ++c) s[c] += static_cast<std::uint32_t>(p[c]);
    }
    void Sub(const std::int32_t* p) {
        for (int c = 0; c < K; ++c) s[c] -= static_cast<std::uint32_t>(p[c]);
    }
    void AddDifference(const std::int32_t* in, const std::int32_t* out) {
        for (int c = 0; c < K; ++c) s[c] += static_cast<std::uint32_t>(in[c]) - static_cast<std::uint32_t>(out[c]);
    }
    void Store(std::int32_t* p) const {
        for (int c = 0; c < K; ++c) p[c] = static_cast<std::int32_t>(s[c]);
    }
};

template <>
struct RowSums<4> {
    using U4 = std::uint32_t __attribute__((vector_size(16)));
    U4 s = {};
    static U4 Load(const std::int32_t* p) {
        U4 v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    void Add(const std::int32_t* p) { s += Load(p); }
    void Sub(const std::int32_t* p) { s -= Load(p); }
    void AddDifference(const std::int32_t* in, const std::int32_t* out) { s += Load(in) - Load(out); }
    void Store(std::int32_t* p) const { __builtin_memcpy(p, &s, sizeof s); }
};

}  // namespace detail

template <int K = 1>
void SumAlongRow(const std::int32_t* column, int width, int r, Region g, std::int32_t* out) {
    detail::RowSums<K> s;
    int cl = g.left, ch = g.left - 1;  // columns now in s
    auto clipped = [&](int x) {
        const int lo = std::max(x - r, g.left), hi = std::min(x + r, g.right);
        for (; ch < hi; ++ch) s.Add(column + (ch + 1 - g.left) * K);
        for (; cl < lo; ++cl)
            if (cl <= ch) s.Sub(column + (cl - g.left) * K);
        s.Store(out + x * K);
    };
    // Where the whole window lies inside the region, one column enters and one leaves.
    const int from = std::max(g.left + r + 1, 0), to = std::min(g.right - r, width - 1);
    int x = 0;
    for (; x < std::min(from, width); ++x) clipped(x);
    if (x > 0 && x <= to) {
        const std::int32_t* in = column + (x + r - g.left) * K;
        const std::int32_t* leave = column + (x - r - 1 - g.left) * K;
        std::int32_t* o = out + x * K;
        for (int i = 0; i <= (to - x) * K; i += K) {
            s.AddDifference(in + i, leave + i);  // one add on the running sums' chain a pixel
            s.Store(o + i);
        }
        ch = to + r;
        cl = to - r;
        x = to + 1;
    }
    for (; x < width; ++x) clipped(x);
}

}  // namespace vz::fp
