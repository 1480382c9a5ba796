#include "scancore/wsq/huffman.h"

#include <algorithm>

#include "scancore/wsq/markers.h"

namespace vz::wsq::detail {

namespace {

constexpr int kMaxRun = 100, kValueBase = 180, kMinValue = -73, kMaxValue = 74;
enum : std::uint8_t { kPos8 = 101, kNeg8, kPos16, kNeg16, kRun8, kRun16 };

void pushRun(std::vector<Symbol>& s, std::size_t run) {
    while (run > 0) {
        const std::size_t n = std::min<std::size_t>(run, 0xFFFF);
        if (n <= kMaxRun) s.push_back({static_cast<std::uint8_t>(n), 0, 0});
        else if (n <= 0xFF) s.push_back({kRun8, 8, static_cast<std::uint16_t>(n)});
        else s.push_back({kRun16, 16, static_cast<std::uint16_t>(n)});
        run -= n;
    }
}

}  // namespace

std::vector<Symbol> toSymbols(std::span<const int> values) {
    std::vector<Symbol> s;
    std::size_t run = 0;
    for (int v : values) {
        if (v == 0) { ++run; continue; }
        pushRun(s, run);
        run = 0;
        const unsigned mag = static_cast<unsigned>(v < 0 ? -v : v);
        if (v >= kMinValue && v <= kMaxValue)
            s.push_back({static_cast<std::uint8_t>(kValueBase + v), 0, 0});
        else if (mag <= 0xFF)
            s.push_back({v > 0 ? kPos8 : kNeg8, 8, static_cast<std::uint16_t>(mag)});
        else
            s.push_back({v > 0 ? kPos16 : kNeg16, 16, static_cast<std::uint16_t>(std::min(mag, 0xFFFFu))});
    }
    pushRun(s, run);
    return s;
}

HuffmanTable buildTable(std::span<const Symbol> symbols) {
    // Huffman code sizes by repeatedly merging the two rarest entries; entry
    // 256 is a placeholder that keeps the all-ones code unused.
    constexpr int kN = 257;
    std::array<long, kN> freq{};
    for (const Symbol& s : symbols) ++freq[s.code];
    if (std::none_of(freq.begin(), freq.begin() + 256, [](long f) { return f > 0; })) freq[1] = 1;
    freq[256] = 1;
    std::array<int, kN> size{}, next{};
    next.fill(-1);
    for (;;) {
        int v1 = -1, v2 = -1;
        for (int i = 0; i < kN; ++i) {  // rarest, ties to the higher symbol
            if (freq[i] > 0 && (v1 < 0 || freq[i] <= freq[v1])) v1 = i;
        }
        for (int i = 0; i < kN; ++i) {
            if (i != v1 && freq[i] > 0 && (v2 < 0 || freq[i] <= freq[v2])) v2 = i;
        }
        if (v2 < 0) break;
        freq[v1] += freq[v2];
        freq[v2] = 0;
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

namespace {

// Bits of one coded block. Stops at the first marker; a restart marker is
// passed over where it stands between symbols.
class BitReader {
public:
    BitReader(std::span<const std::uint8_t> d, std::size_t pos) : d_(d), pos_(pos) {}

    unsigned bit() {
        if (fill_ == 0) load();
        --fill_;
        return (cur_ >> fill_) & 1;
    }
    unsigned bits(int n) {
        unsigned v = 0;
        while (n-- > 0) v = (v << 1) | bit();
        return v;
    }
    // Called between symbols: the rest of the current byte is padding when a
    // restart marker comes next.
    void skipRestart() {
        const bool padding = fill_ == 0 || (cur_ & ((1u << fill_) - 1)) == ((1u << fill_) - 1);
        if (padding && isRestart(pos_)) {
            pos_ += 2;
            fill_ = 0;
        }
    }
    // Position after the coded data: the marker that ends it.
    std::size_t end() const { return pos_; }

private:
    bool isRestart(std::size_t p) const {
        return p + 1 < d_.size() && d_[p] == 0xFF && d_[p + 1] >= 0xB0 && d_[p + 1] <= 0xB7;
    }
    void load() {
        if (pos_ >= d_.size()) throw FormatError("coded data ends early");
        const std::uint8_t b = d_[pos_];
        if (b == 0xFF) {
            if (pos_ + 1 >= d_.size()) throw FormatError("coded data ends early");
            if (d_[pos_ + 1] != 0) throw FormatError("coded data ends early");
            pos_ += 2;
        } else {
            ++pos_;
        }
        cur_ = b;
        fill_ = 8;
    }
    std::span<const std::uint8_t> d_;
    std::size_t pos_;
    unsigned cur_ = 0;
    int fill_ = 0;
};

}  // namespace

std::size_t readCoded(std::span<const std::uint8_t> data, std::size_t pos,
                      const HuffmanTable& table, std::size_t count, std::vector<int>& values) {
    // Decoding tables: the largest code of each length and where its symbols start.
    std::array<int, 17> maxCode{}, firstIndex{}, firstCode{};
    {
        canonical(table);  // validates the table
        int code = 0, k = 0;
        for (int len = 1; len <= 16; ++len) {
            const int n = table.counts[len - 1];
            firstIndex[len] = k;
            firstCode[len] = code;
            maxCode[len] = n ? code + n - 1 : -1;
            code = (code + n) << 1;
            k += n;
        }
    }
    values.assign(count, 0);
    BitReader in(data, pos);
    std::size_t i = 0;
    while (i < count) {
        in.skipRestart();
        int code = 0, len = 1;
        for (;; ++len) {
            if (len > 16) throw FormatError("bad Huffman code");
            code = (code << 1) | static_cast<int>(in.bit());
            if (code <= maxCode[len]) break;
        }
        const int sym = table.symbols[firstIndex[len] + code - firstCode[len]];
        std::size_t run = 0;
        if (sym >= 1 && sym <= kMaxRun) run = static_cast<std::size_t>(sym);
        else if (sym == kRun8) run = in.bits(8);
        else if (sym == kRun16) run = in.bits(16);
        else if (sym == kPos8 || sym == kNeg8) {
            const int v = static_cast<int>(in.bits(8));
            values[i++] = sym == kPos8 ? v : -v;
            continue;
        } else if (sym == kPos16 || sym == kNeg16) {
            const int v = static_cast<int>(in.bits(16));
            values[i++] = sym == kPos16 ? v : -v;
            continue;
        } else if (sym >= kValueBase + kMinValue && sym <= kValueBase + kMaxValue) {
            values[i++] = sym - kValueBase;
            continue;
        } else {
            throw FormatError("bad coefficient symbol");
        }
        if (run > count - i) throw FormatError("zero run past the end of its block");
        i += run;
    }
    // Skip the padding of the last byte and any restart marker behind it.
    in.skipRestart();
    return in.end();
}

}  // namespace vz::wsq::detail
