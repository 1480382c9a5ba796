#include "scancore/wsq/quantizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scancore/wsq/codec.h"
#include "scancore/wsq/markers.h"

namespace vz::wsq::detail {

namespace {

// Relative weights of the coarse detail subbands 52-59; all others weigh 1.
constexpr std::array<double, 8> kCoarseWeight = {1.32, 1.08, 1.42, 1.08, 1.32, 1.42, 1.08, 1.08};

// Share of the image each subband's coefficients stand for.
double share(int k) { return k < 4 ? 1.0 / 1024 : k < 51 ? 1.0 / 256 : 1.0 / 16; }

constexpr double kVarianceFloor = 1.01;
constexpr int kMaxMagnitude = 65535;

}  // namespace

std::array<double, kSubbands> subbandVariances(std::span<const float> plane, int width,
                                               const Layout& layout) {
    std::array<double, kSubbands> var{};
    for (int k = 0; k < kCodedSubbands; ++k) {
        const Region& b = layout.band[k];
        // The central part keeps the blank margins of a print out of the estimate.
        const int x0 = b.x + b.w / 8, nx = 3 * b.w / 4;
        const int y0 = b.y + 9 * b.h / 32, ny = 7 * b.h / 16;
        const double n = static_cast<double>(nx) * ny;
        if (n < 2) continue;
        double sum = 0, sq = 0;
        for (int y = y0; y < y0 + ny; ++y) {
            const float* row = plane.data() + static_cast<std::size_t>(y) * width + x0;
            for (int x = 0; x < nx; ++x) {
                sum += row[x];
                sq += static_cast<double>(row[x]) * row[x];
            }
        }
        var[k] = std::max(0.0, (sq - sum * sum / n) / (n - 1));
    }
    return var;
}

QuantTable binWidths(const std::array<double, kSubbands>& variance, double bitrate) {
    QuantTable t;
    std::array<double, kSubbands> relative{};  // bin widths before the rate factor
    std::array<bool, kSubbands> coded{}, counted{};
    for (int k = 0; k < kCodedSubbands; ++k) {
        if (variance[k] < kVarianceFloor) continue;
        const double weight = k >= 52 ? kCoarseWeight[k - 52] : 1.0;
        relative[k] = k < 4 ? 1.0 : 10.0 / (weight * std::log(variance[k]));
        coded[k] = counted[k] = true;
    }
    // Find the rate factor. A subband whose share of bits would come out
    // negative leaves the sum and the factor is found again without it; it is
    // still coded, as the reference encoder does, since it costs next to nothing.
    double factor = 0;
    for (bool dropped = true; dropped;) {
        dropped = false;
        double s = 0, logProduct = 0;
        for (int k = 0; k < kCodedSubbands; ++k) {
            if (!counted[k]) continue;
            s += share(k);
            logProduct += share(k) * std::log(std::sqrt(variance[k]) / relative[k]);
        }
        if (s == 0) return t;  // nothing worth coding
        factor = std::pow(2.0, bitrate / s - 1.0) / 2.5 / std::exp(logProduct / s);
        for (int k = 0; k < kCodedSubbands; ++k) {
            if (counted[k] && relative[k] / factor >= 5.0 * std::sqrt(variance[k])) {
                counted[k] = false;
                dropped = true;
            }
        }
    }
    for (int k = 0; k < kCodedSubbands; ++k) {
        if (!coded[k]) continue;
        t.q[k] = roundScaled16(relative[k] / factor);
        t.zero[k] = roundScaled16(1.2 * t.q[k]);
    }
    t.binCenter = roundScaled16(t.binCenter);
    return t;
}

void widenToFit(QuantTable& t, std::span<const float> plane, int width, const Layout& layout) {
    for (int k = 0; k < kCodedSubbands; ++k) {
        if (t.q[k] <= 0) continue;
        const Region& b = layout.band[k];
        float largest = 0;
        for (int y = b.y; y < b.y + b.h; ++y) {
            const float* row = plane.data() + static_cast<std::size_t>(y) * width + b.x;
            for (int x = 0; x < b.w; ++x) largest = std::max(largest, std::fabs(row[x]));
        }
        // The margin covers the rounding of the stored width.
        const double narrowest = 1.001 * largest / (kMaxMagnitude - 2);
        if (t.q[k] >= narrowest) continue;
        t.q[k] = roundScaled16(narrowest);
        t.zero[k] = roundScaled16(1.2 * t.q[k]);
    }
}

std::size_t blockLength(const Layout& layout, const QuantTable& t, int block) {
    std::size_t n = 0;
    for (int k = kBlockStart[block]; k < kBlockStart[block + 1]; ++k)
        if (t.q[k] > 0) n += static_cast<std::size_t>(layout.band[k].w) * layout.band[k].h;
    return n;
}

namespace {

// Quantizes one row of a subband into p[], written with selects only so that
// the loop runs on whole vectors.
WSQ_VECTOR_CLONES void quantizeRow(const float* __restrict row, int n, double perBin, double halfZero,
                 int* __restrict p) {
    for (int x = 0; x < n; ++x) {
        // Bins count outward from the edges of the zero bin.
        const double a = row[x], m = std::fabs(a) - halfZero;
        double bin = m * perBin;
        bin = bin < kMaxMagnitude - 1 ? bin : kMaxMagnitude - 1;
        bin = m > 0 ? bin : -1.0;  // -1 for the zero bin, and for NaN
        const int v = static_cast<int>(bin) + 1;
        const int negative = -v;
        p[x] = a < 0 ? negative : v;
    }
}

// Whether all sixteen values from p on are zero, tested a word at a time.
inline bool noneOfSixteen(const int* p) {
    std::uint64_t w[8];
    std::memcpy(w, p, sizeof w);
    return (w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0;
}

}  // namespace

std::vector<Symbol> quantizeBlock(std::span<const float> plane, int width, const Layout& layout,
                                  const QuantTable& t, int block) {
    std::vector<Symbol> out;
    SymbolWriter symbols(out);
    std::vector<int> p;
    for (int k = kBlockStart[block]; k < kBlockStart[block + 1]; ++k) {
        if (t.q[k] <= 0) continue;
        const Region& b = layout.band[k];
        p.resize(b.w);
        for (int y = b.y; y < b.y + b.h; ++y) {
            quantizeRow(plane.data() + static_cast<std::size_t>(y) * width + b.x, b.w, 1 / t.q[k],
                        t.zero[k] / 2, p.data());
            std::size_t run = 0;
            auto each = [&](int from, int to) {
                for (int x = from; x < to; ++x) {
                    if (p[x] == 0) {
                        ++run;
                        continue;
                    }
                    symbols.zeros(run);
                    run = 0;
                    symbols.value(p[x]);
                }
            };
            int x = 0;
            for (; x + 16 <= b.w; x += 16) {
                if (noneOfSixteen(p.data() + x)) run += 16;
                else each(x, x + 16);
            }
            each(x, b.w);
            symbols.zeros(run);
        }
    }
    symbols.finish();
    return out;
}

BlockDequantizer::BlockDequantizer(std::vector<float>& plane, int width, const Layout& layout,
                                   const QuantTable& t, int block)
    : plane_(plane), width_(width), layout_(layout), t_(t), band_(kBlockStart[block]),
      end_(kBlockStart[block + 1]), remaining_(blockLength(layout, t, block)) {
    enterBand();
}

// Moves to the first subband from band_ on that carries coefficients.
void BlockDequantizer::enterBand() {
    while (band_ < end_ && (t_.q[band_] <= 0 || layout_.band[band_].w == 0 || layout_.band[band_].h == 0))
        ++band_;
    x_ = y_ = 0;
    if (band_ < end_) {
        q_ = t_.q[band_];
        halfZero_ = t_.zero[band_] / 2;
        c_ = t_.binCenter;
    }
    enterRow();
}

void BlockDequantizer::enterRow() {
    if (band_ >= end_) {
        at_ = nullptr;
        leftInRow_ = 0;
        return;
    }
    const Region& b = layout_.band[band_];
    at_ = plane_.data() + static_cast<std::size_t>(b.y + y_) * width_ + b.x + x_;
    leftInRow_ = static_cast<std::size_t>(b.w - x_);
}

void BlockDequantizer::advance(std::size_t n) {
    remaining_ -= n;
    // put() moves at_ along a row without keeping x_ up to date.
    if (band_ < end_) x_ = layout_.band[band_].w - static_cast<int>(leftInRow_);
    while (n > 0) {
        const Region& b = layout_.band[band_];
        const std::size_t leftInRow = static_cast<std::size_t>(b.w - x_);
        if (n < leftInRow) {
            x_ += static_cast<int>(n);
            enterRow();
            return;
        }
        n -= leftInRow;
        x_ = 0;
        if (++y_ == b.h) {
            ++band_;
            enterBand();
        } else {
            enterRow();
        }
    }
}

void BlockDequantizer::skip(std::size_t zeros) { advance(zeros); }

}  // namespace vz::wsq::detail
