// Row loops shared by the binary-image stages, written so that the compiler turns them into
// vector code even where it vectorises only loops that need no scalar remainder.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "scancore/minutiae/extract/stages.h"

namespace vz::fp::rows {

// Inner loops of this fixed length over restrict parameters become vector code.
constexpr int kLanes = 16;

// column[x] = above[x] + row[x] + below[x] for n pixels.
inline void ColumnSums(std::uint16_t* __restrict column, const std::uint8_t* __restrict above,
                       const std::uint8_t* __restrict row, const std::uint8_t* __restrict below, int n) {
    int x = 0;
    for (; x + kLanes <= n; x += kLanes)
        for (int k = 0; k < kLanes; ++k) column[x + k] = static_cast<std::uint16_t>(above[x + k] + row[x + k] + below[x + k]);
    for (; x < n; ++x) column[x] = static_cast<std::uint16_t>(above[x] + row[x] + below[x]);
}

using Word = std::uint64_t;

// Bit k set where pixel k of the 64 at p equals `value`.
template <std::uint8_t value>
Word PackEqual(ConstPixels p) {
    std::uint8_t flags[64];
    for (int k = 0; k < 64; ++k) flags[k] = p[k] == value;  // a fixed-length loop: vector code
    Word word = 0;
    for (int k = 0; k < 8; ++k) {
        std::uint64_t v;
        std::memcpy(&v, flags + 8 * k, sizeof v);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
        word |= ((v * 0x0102040810204080ULL) >> 56) << (8 * k);  // byte j's flag to bit j
    }
    return word;
}

}  // namespace vz::fp::rows
