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
constexpr int kMaxRun = 100, kValueBase = 180, kMinValue = -73, kMaxValue = 74;
enum : std::uint8_t { kPos8 = 101, kNeg8, kPos16, kNeg16, kRun8, kRun16 };

struct Symbol {
    std::uint8_t code;
    std::uint8_t extraBits;  // 0, 8 or 16
    std::uint16_t extra;
};
std::vector<Symbol> toSymbols(std::span<const int> values);

// Appends the symbols of coefficients given one by one or as runs of zeros;
// a run is held back until the next non-zero value or finish().
class SymbolWriter {
public:
    explicit SymbolWriter(std::vector<Symbol>& out) : out_(out) {}
    void zeros(std::size_t n) { run_ += n; }
    void value(int v) {  // v != 0
        if (run_ > 0) flushRun();
        if (v >= kMinValue && v <= kMaxValue) out_.push_back({static_cast<std::uint8_t>(kValueBase + v), 0, 0});
        else escape(v);
    }
    void finish() {
        if (run_ > 0) flushRun();
    }

private:
    void flushRun() {
        if (run_ <= kMaxRun) out_.push_back({static_cast<std::uint8_t>(run_), 0, 0});
        else longRun();
        run_ = 0;
    }
    void longRun();
    void escape(int v);

    std::vector<Symbol>& out_;
    std::size_t run_ = 0;
};

// A table as the segment stores it: how many codes of each length 1-16,
// then the symbols in code order.
struct HuffmanTable {
    std::array<std::uint8_t, 16> counts{};
    std::vector<std::uint8_t> symbols;
};

// How often each code symbol occurs in the blocks that share a table.
using SymbolCounts = std::array<std::uint32_t, 256>;
void countSymbols(std::span<const Symbol> symbols, SymbolCounts& counts);

// Code lengths of at most 16 bits from the symbol counts; no code is all ones.
HuffmanTable buildTable(const SymbolCounts& counts);
HuffmanTable buildTable(std::span<const Symbol> symbols);

// Writes the symbols as Huffman-coded bits, 0xFF bytes followed by 0x00, the
// last byte padded with ones. A restart marker follows every `restartEvery`
// symbols when it is non-zero.
void writeCoded(std::vector<std::uint8_t>& out, std::span<const Symbol> symbols,
                const HuffmanTable& table, unsigned restartEvery = 0);

// Reads the codes of one block from data[pos...]. Throws FormatError.
class CodeReader {
public:
    CodeReader(std::span<const std::uint8_t> data, std::size_t pos, const HuffmanTable& table);
    // The next code: a run of `run` zeros, or (run == 0) one coefficient `value`.
    void next(std::size_t& run, int& value);
    // After the last code: the position of the marker behind the block.
    std::size_t finish();

private:
    void refill();
    unsigned peek(int n);  // n <= 16; missing bits read as ones
    void consume(int n);
    unsigned bits(int n);
    void skipRestart();
    int decodeSymbol();

    std::span<const std::uint8_t> data_;
    std::size_t pos_;
    std::uint64_t buffer_ = 0;  // the next `fill_` bits, oldest highest
    int fill_ = 0;
    bool atMarker_ = false;  // pos_ is at the marker that ends the data
    const HuffmanTable& table_;
    // The largest code of each length, its first code and its first symbol.
    std::array<int, 17> maxCode_{}, firstCode_{}, firstIndex_{};
    // Codes of up to 8 bits by their next 8 bits: length, and symbol.
    std::array<std::uint8_t, 256> fastLength_{}, fastSymbol_{};
};

}  // namespace vz::wsq::detail
