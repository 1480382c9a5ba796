// Zero-run and category coding of quantized coefficients with Huffman codes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vz::wsq::detail {

// Code symbols: 1-100 a run of that many zeros; 101/102 a positive/negative
// value in the next 8 bits, 103/104 in the next 16 bits; 105/106 a zero run
// in the next 8/16 bits; 107-254 the values -73..74 (symbol - 180).
struct Symbol {
    std::uint8_t code;
    std::uint8_t extraBits;  // 0, 8 or 16
    std::uint16_t extra;
};
std::vector<Symbol> toSymbols(std::span<const int> values);

// A table as the segment stores it: how many codes of each length 1-16,
// then the symbols in code order.
struct HuffmanTable {
    std::array<std::uint8_t, 16> counts{};
    std::vector<std::uint8_t> symbols;
};
// Code lengths of at most 16 bits from the symbol counts; no code is all ones.
HuffmanTable buildTable(std::span<const Symbol> symbols);

// Writes the symbols as Huffman-coded bits, 0xFF bytes followed by 0x00, the
// last byte padded with ones. A restart marker follows every `restartEvery`
// symbols when it is non-zero.
void writeCoded(std::vector<std::uint8_t>& out, std::span<const Symbol> symbols,
                const HuffmanTable& table, unsigned restartEvery = 0);

// Reads `count` coefficients coded with `table` from data[pos...]; returns the
// position after the coded data (the next marker). Throws FormatError.
std::size_t readCoded(std::span<const std::uint8_t> data, std::size_t pos,
                      const HuffmanTable& table, std::size_t count, std::vector<int>& values);

}  // namespace vz::wsq::detail
