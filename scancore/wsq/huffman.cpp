#include "scancore/wsq/huffman.h"

#include <algorithm>

#include "scancore/wsq/markers.h"

namespace vz::wsq::detail {

void SymbolWriter::longRun() {
    for (std::size_t left = run_; left > 0;) {
        const std::size_t n = std::min<std::size_t>(left, 0xFFFF);
        if (n <= kMaxRun) out_.push_back({static_cast<std::uint8_t>(n), 0, 0});
        else if (n <= 0xFF) out_.push_back({kRun8, 8, static_cast<std::uint16_t>(n)});
        else out_.push_back({kRun16, 16, static_cast<std::uint16_t>(n)});
        left -= n;
    }
}

void SymbolWriter::escape(int v) {
    const unsigned mag = static_cast<unsigned>(v < 0 ? -v : v);
    if (mag <= 0xFF)
        out_.push_back({v > 0 ? kPos8 : kNeg8, 8, static_cast<std::uint16_t>(mag)});
    else
        out_.push_back({v > 0 ? kPos16 : kNeg16, 16, static_cast<std::uint16_t>(std::min(mag, 0xFFFFu))});
}

std::vector<Symbol> toSymbols(std::span<const int> values) {
    std::vector<Symbol> s;
    SymbolWriter w(s);
    for (int v : values) {
        if (v == 0) w.zeros(1);
        else w.value(v);
    }
    w.finish();
    return s;
}

void countSymbols(std::span<const Symbol> symbols, SymbolCounts& counts) {
    for (const Symbol& s : symbols) ++counts[s.code];
}

HuffmanTable buildTable(std::span<const Symbol> symbols) {
    SymbolCounts counts{};
    countSymbols(symbols, counts);
    return buildTable(counts);
}

HuffmanTable buildTable(const SymbolCounts& counts) {
    // Huffman code sizes by repeatedly merging the two rarest entries; entry
    // 256 is a placeholder that keeps the all-ones code unused.
    constexpr int kN = 257;
    std::array<long, kN> freq{};
    std::copy(counts.begin(), counts.end(), freq.begin());
    if (std::none_of(freq.begin(), freq.begin() + 256, [](long f) { return f > 0; })) freq[1] = 1;
    freq[256] = 1;
    // The entries still in play, rarest on top, ties to the higher symbol.
    auto later = [&](int a, int b) { return freq[a] > freq[b] || (freq[a] == freq[b] && a < b); };
    std::array<int, kN> live{};
    int nLive = 0;
    for (int i = 0; i < kN; ++i)
        if (freq[i] > 0) live[nLive++] = i;
    std::make_heap(live.begin(), live.begin() + nLive, later);
    auto take = [&] {
        std::pop_heap(live.begin(), live.begin() + nLive, later);
        return live[--nLive];
    };
    std::array<int, kN> size{}, next{};
    next.fill(-1);
    while (nLive > 1) {
        int v1 = take(), v2 = take();
        freq[v1] += freq[v2];
        freq[v2] = 0;
        live[nLive++] = v1;
        std::push_heap(live.begin(), live.begin() + nLive, later);
        for (++size[v1]; next[v1] >= 0; ++size[v1]) v1 = next[v1];
        next[v1] = v2;
        for (++size[v2]; next[v2] >= 0; ++size[v2]) v2 = next[v2];
    }
    std::array<int, 64> bits{};
    for (int i = 0; i < kN; ++i)
        if (size[i] > 0) ++bits[std::min(size[i], 63)];
    // Move codes longer than 16 bits up the tree, keeping the code complete.
    for (int i = 63; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            ++bits[i - 1];
            bits[j + 1] += 2;
            --bits[j];
        }
    }
    int longest = 16;
    while (bits[longest] == 0) --longest;
    --bits[longest];  // drop the placeholder's code

    HuffmanTable t;
    for (int i = 0; i < 16; ++i) t.counts[i] = static_cast<std::uint8_t>(bits[i + 1]);
    for (int len = 1; len <= 63; ++len)
        for (int i = 0; i < 256; ++i)
            if (size[i] == len) t.symbols.push_back(static_cast<std::uint8_t>(i));
    return t;
}

namespace {

struct Codes {
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> length{};
};

// Canonical codes: consecutive within a length, shifted left between lengths.
Codes canonical(const HuffmanTable& t) {
    Codes c;
    unsigned code = 0;
    std::size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < t.counts[len - 1]; ++i, ++k, ++code) {
            if (k >= t.symbols.size() || code >= (1u << len))
                throw FormatError("bad Huffman table");
            c.code[t.symbols[k]] = static_cast<std::uint16_t>(code);
            c.length[t.symbols[k]] = static_cast<std::uint8_t>(len);
        }
        code <<= 1;
    }
    return c;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(unsigned value, int n) {  // n <= 16
        acc_ = (acc_ << n) | (value & ((1u << n) - 1));
        fill_ += n;
        while (fill_ >= 8) {
            fill_ -= 8;
            byte(static_cast<std::uint8_t>(acc_ >> fill_));
        }
    }
    void align() {
        if (fill_ > 0) put((1u << (8 - fill_)) - 1, 8 - fill_);
    }

private:
    void byte(std::uint8_t b) {
        out_.push_back(b);
        if (b == 0xFF) out_.push_back(0);
    }
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int fill_ = 0;
};

}  // namespace

void writeCoded(std::vector<std::uint8_t>& out, std::span<const Symbol> symbols,
                const HuffmanTable& table, unsigned restartEvery) {
    const Codes c = canonical(table);
    BitWriter w(out);
    unsigned sinceRestart = 0, restart = 0;
    for (const Symbol& s : symbols) {
        if (restartEvery && sinceRestart == restartEvery) {
            w.align();
            out.push_back(0xFF);
            out.push_back(static_cast<std::uint8_t>(0xB0 + (restart++ & 7)));
            sinceRestart = 0;
        }
        if (c.length[s.code] == 0) throw std::logic_error("symbol missing from its table");
        w.put(c.code[s.code], c.length[s.code]);
        if (s.extraBits) w.put(s.extra, s.extraBits);
        ++sinceRestart;
    }
    w.align();
}

CodeReader::CodeReader(std::span<const std::uint8_t> data, std::size_t pos,
                       const HuffmanTable& table)
    : data_(data), pos_(pos), table_(table) {
    canonical(table);  // validates the table
    int code = 0, k = 0;
    for (int len = 1; len <= 16; ++len) {
        const int n = table.counts[len - 1];
        firstIndex_[len] = k;
        firstCode_[len] = code;
        maxCode_[len] = n ? code + n - 1 : -1;
        for (int i = 0; i < n && len <= 8; ++i) {
            const int first = (code + i) << (8 - len);
            for (int j = 0; j < (1 << (8 - len)); ++j) {
                fastLength_[first + j] = static_cast<std::uint8_t>(len);
                fastSymbol_[first + j] = table.symbols[k + i];
            }
        }
        code = (code + n) << 1;
        k += n;
    }
}

// Takes whole bytes up to the first marker: 0xFF followed by anything but 0.
void CodeReader::refill() {
    while (fill_ <= 56 && !atMarker_) {
        if (pos_ >= data_.size()) {
            atMarker_ = true;
            break;
        }
        const std::uint8_t b = data_[pos_];
        if (b == 0xFF) {
            if (pos_ + 1 >= data_.size() || data_[pos_ + 1] != 0) {
                atMarker_ = true;
                break;
            }
            pos_ += 2;
        } else {
            ++pos_;
        }
        buffer_ = (buffer_ << 8) | b;
        fill_ += 8;
    }
}

unsigned CodeReader::peek(int n) {
    if (fill_ < n) refill();
    if (fill_ >= n) return static_cast<unsigned>(buffer_ >> (fill_ - n)) & ((1u << n) - 1);
    const unsigned have = static_cast<unsigned>(buffer_) & ((1u << fill_) - 1);
    return (have << (n - fill_)) | ((1u << (n - fill_)) - 1);
}

void CodeReader::consume(int n) {
    if (n > fill_) throw FormatError("coded data ends early");
    fill_ -= n;
}

unsigned CodeReader::bits(int n) {
    if (fill_ < n) refill();
    const unsigned v = peek(n);
    consume(n);
    return v;
}

// Between codes: the bits left before a restart marker are padding, and both
// are passed over.
void CodeReader::skipRestart() {
    if (fill_ >= 8) return;
    refill();
    if (fill_ >= 8 || !atMarker_) return;
    const bool padding = (buffer_ & ((1u << fill_) - 1)) == ((1u << fill_) - 1);
    if (padding && pos_ + 1 < data_.size() && data_[pos_ + 1] >= 0xB0 && data_[pos_ + 1] <= 0xB7) {
        pos_ += 2;
        fill_ = 0;
        atMarker_ = false;
    }
}

int CodeReader::decodeSymbol() {
    const unsigned head = peek(8);
    if (const int len = fastLength_[head]) {
        consume(len);
        return fastSymbol_[head];
    }
    const unsigned word = peek(16);
    for (int len = 9; len <= 16; ++len) {
        const int code = static_cast<int>(word >> (16 - len));
        if (code <= maxCode_[len]) {
            consume(len);
            return table_.symbols[firstIndex_[len] + code - firstCode_[len]];
        }
    }
    throw FormatError("bad Huffman code");
}

void CodeReader::next(std::size_t& run, int& value) {
    skipRestart();
    const int sym = decodeSymbol();
    run = 0;
    value = 0;
    if (sym >= 1 && sym <= kMaxRun) run = static_cast<std::size_t>(sym);
    else if (sym == kRun8) run = bits(8);
    else if (sym == kRun16) run = bits(16);
    else if (sym == kPos8 || sym == kNeg8) value = static_cast<int>(bits(8)) * (sym == kPos8 ? 1 : -1);
    else if (sym == kPos16 || sym == kNeg16) value = static_cast<int>(bits(16)) * (sym == kPos16 ? 1 : -1);
    else if (sym >= kValueBase + kMinValue && sym <= kValueBase + kMaxValue) value = sym - kValueBase;
    else throw FormatError("bad coefficient symbol");
    if (run == 0 && (sym == kRun8 || sym == kRun16)) throw FormatError("empty zero run");
}

std::size_t CodeReader::finish() {
    skipRestart();
    return pos_;
}

}  // namespace vz::wsq::detail
