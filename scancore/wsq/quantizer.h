// Scalar quantization of the subbands, with bin widths from a target bit rate.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scancore/wsq/wavelet.h"

namespace vz::wsq::detail {

struct QuantTable {
    double binCenter = 0.44;
    std::array<double, kSubbands> q{};     // bin width; 0 = subband not coded
    std::array<double, kSubbands> zero{};  // width of the zero bin
};

// Variance of each coded subband, over its central part.
std::array<double, kSubbands> subbandVariances(const std::vector<float>& plane, int width,
                                               const Layout& layout);

// Bin widths that spend about `bitrate` bits per pixel, already rounded to
// what the table segment can hold.
QuantTable binWidths(const std::array<double, kSubbands>& variance, double bitrate);

// Quantized coefficients of one block: its coded subbands in order, rows in order.
std::vector<int> quantizeBlock(const std::vector<float>& plane, int width, const Layout& layout,
                               const QuantTable& t, int block);
// Number of coefficients a block carries under table t.
std::size_t blockLength(const Layout& layout, const QuantTable& t, int block);
void dequantizeBlock(const std::vector<int>& values, std::vector<float>& plane, int width,
                     const Layout& layout, const QuantTable& t, int block);

}  // namespace vz::wsq::detail
