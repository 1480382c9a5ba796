// Scalar quantization of the subbands, with bin widths from a target bit rate.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "scancore/wsq/huffman.h"
#include "scancore/wsq/wavelet.h"

namespace vz::wsq::detail {

struct QuantTable {
    double binCenter = 0.44;
    std::array<double, kSubbands> q{};     // bin width; 0 = subband not coded
    std::array<double, kSubbands> zero{};  // width of the zero bin
};

// Variance of each coded subband, over its central part.
std::array<double, kSubbands> subbandVariances(std::span<const float> plane, int width,
                                               const Layout& layout);

// Bin widths that spend about `bitrate` bits per pixel, already rounded to
// what the table segment can hold.
QuantTable binWidths(const std::array<double, kSubbands>& variance, double bitrate);
// Widens the bins of every subband whose largest coefficient would not have a
// code at its width: a higher rate then keeps the quality instead of clipping.
void widenToFit(QuantTable& t, std::span<const float> plane, int width, const Layout& layout);

// Code symbols of one block's quantized coefficients: its coded subbands in
// order, rows in order.
std::vector<Symbol> quantizeBlock(std::span<const float> plane, int width, const Layout& layout,
                                  const QuantTable& t, int block);
// Number of coefficients a block carries under table t.
std::size_t blockLength(const Layout& layout, const QuantTable& t, int block);

// Writes one block's coefficients back into the plane as they are decoded:
// its coded subbands in order, rows in order.
class BlockDequantizer {
public:
    BlockDequantizer(std::vector<float>& plane, int width, const Layout& layout,
                     const QuantTable& t, int block);
    std::size_t remaining() const { return remaining_; }
    void put(int p) {  // the next coefficient, p != 0 or not
        *at_ = p > 0 ? static_cast<float>((p - c_) * q_ + halfZero_)
                     : p < 0 ? static_cast<float>((p + c_) * q_ - halfZero_) : 0.0f;
        if (leftInRow_ > 1) {
            ++at_;
            --leftInRow_;
            --remaining_;
        } else {
            advance(1);
        }
    }
    void skip(std::size_t zeros);  // zeros <= remaining()

private:
    void advance(std::size_t n);
    void enterBand();
    void enterRow();

    std::vector<float>& plane_;
    int width_;
    const Layout& layout_;
    const QuantTable& t_;
    int band_, end_;
    int x_ = 0, y_ = 0;  // within the current subband
    std::size_t remaining_;
    // Where the next coefficient goes, how many are left in its row, and the
    // current subband's quantizer.
    float* at_ = nullptr;
    std::size_t leftInRow_ = 0;
    double q_ = 0, halfZero_ = 0, c_ = 0;
};

}  // namespace vz::wsq::detail
