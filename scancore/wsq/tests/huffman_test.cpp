#include <gtest/gtest.h>

#include <vector>

#include "scancore/wsq/huffman.h"

namespace vz::wsq::detail {
namespace {

// Decodes `count` coefficients back from coded bytes.
std::vector<int> decodeAll(const std::vector<std::uint8_t>& coded, const HuffmanTable& t, std::size_t count) {
    std::vector<std::uint8_t> data = coded;
    data.insert(data.end(), {0xFF, 0xA1});  // the marker that ends the data
    CodeReader r(data, 0, t);
    std::vector<int> out;
    while (out.size() < count) {
        std::size_t run;
        int value;
        r.next(run, value);
        if (run) out.insert(out.end(), run, 0);
        else out.push_back(value);
    }
    EXPECT_EQ(r.finish(), coded.size());
    return out;
}

TEST(WsqHuffman, EscapesAtEveryRangeBoundary) {
    std::vector<int> values;
    for (int v : {1, -1, 74, -73, 75, -74, 255, -255, 256, -256, 65535, -65535}) values.push_back(v);
    for (std::size_t run : {1, 100, 101, 255, 256, 65535, 65536, 200001}) {
        values.insert(values.end(), run, 0);
        values.push_back(3);
    }
    values.insert(values.end(), 70000, 0);  // the block may end in a run
    const auto symbols = toSymbols(values);
    const HuffmanTable t = buildTable(symbols);
    std::vector<std::uint8_t> coded;
    writeCoded(coded, symbols, t);
    EXPECT_EQ(decodeAll(coded, t, values.size()), values);
}

TEST(WsqHuffman, SkewedCountsStayWithinSixteenBitsWithoutAnAllOnesCode) {
    // Counts doubling symbol after symbol would need codes of 21 bits.
    constexpr int kSymbols = 21;
    std::vector<Symbol> symbols;
    for (int s = 0; s < kSymbols; ++s)
        symbols.insert(symbols.end(), std::size_t{1} << s, Symbol{static_cast<std::uint8_t>(107 + s), 0, 0});
    const HuffmanTable t = buildTable(symbols);
    double kraft = 0;
    std::size_t codes = 0;
    for (int len = 1; len <= 16; ++len) {
        kraft += t.counts[len - 1] / double(1 << len);
        codes += t.counts[len - 1];
    }
    EXPECT_EQ(codes, std::size_t(kSymbols));
    EXPECT_EQ(t.symbols.size(), std::size_t(kSymbols));
    EXPECT_GT(t.counts[15], 0) << "the longest codes were not limited";
    EXPECT_LT(kraft, 1.0);  // room is left for the all-ones code
    std::vector<std::uint8_t> coded;
    writeCoded(coded, symbols, t);
    std::vector<int> expected;
    for (const Symbol& s : symbols) expected.push_back(s.code - 180);
    EXPECT_EQ(decodeAll(coded, t, expected.size()), expected);
}

TEST(WsqHuffman, StuffsEveryFFByte) {
    // A single symbol codes as "0"; eight ones come from the escape's 8 bits.
    const std::vector<int> values(64, 255);
    const auto symbols = toSymbols(values);
    const HuffmanTable t = buildTable(symbols);
    std::vector<std::uint8_t> coded;
    writeCoded(coded, symbols, t);
    int stuffed = 0;
    for (std::size_t i = 0; i + 1 < coded.size(); ++i) {
        if (coded[i] != 0xFF) continue;
        EXPECT_EQ(coded[i + 1], 0x00) << "at " << i;
        ++stuffed;
        ++i;
    }
    EXPECT_GT(stuffed, 0);
    EXPECT_EQ(decodeAll(coded, t, values.size()), values);
}

}  // namespace
}  // namespace vz::wsq::detail
