// Block coder of the deflate compressor: symbol tally, Huffman code lengths,
// and the choice between stored, fixed-code and dynamic-code blocks.
#include "net/zip/deflate_state.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace vz::zip {

namespace {

constexpr std::uint8_t kLengthExtra[kLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint8_t kDistanceExtra[kDistanceCodes] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,
                                                         4, 4, 5, 5, 6, 6, 7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kBitLengthExtra[kBitLengthCodes] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr std::uint8_t kBitLengthOrder[kBitLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Lookup tables from match length and distance to their codes, built once.
struct CodeTables {
    std::uint8_t lengthCode[256];   // by length - 3
    std::uint16_t lengthBase[kLengthCodes];
    std::uint8_t distCode[512];     // by distance - 1: below 256 direct, else 256 + (d >> 7)
    std::uint16_t distBase[kDistanceCodes];

    CodeTables() {
        unsigned length = 0;
        for (int code = 0; code < kLengthCodes - 1; ++code) {
            lengthBase[code] = std::uint16_t(length);
            for (unsigned n = 0; n < (1u << kLengthExtra[code]); ++n) lengthCode[length++] = std::uint8_t(code);
        }
        // Length 258 has a code of its own; 257 (length - 3 == 255) stays with code 27.
        lengthCode[255] = kLengthCodes - 1;
        lengthBase[kLengthCodes - 1] = 255;
        unsigned dist = 0;
        for (int code = 0; code < 16; ++code) {
            distBase[code] = std::uint16_t(dist);
            for (unsigned n = 0; n < (1u << kDistanceExtra[code]); ++n) distCode[dist++] = std::uint8_t(code);
        }
        dist >>= 7;
        for (int code = 16; code < kDistanceCodes; ++code) {
            distBase[code] = std::uint16_t(dist << 7);
            for (unsigned n = 0; n < (1u << (kDistanceExtra[code] - 7)); ++n)
                distCode[256 + dist++] = std::uint8_t(code);
        }
    }
};

const CodeTables& Tables() {
    static const CodeTables tables;
    return tables;
}

inline unsigned DistanceCode(const CodeTables& t, unsigned distMinus1) {
    return distMinus1 < 256 ? t.distCode[distMinus1] : t.distCode[256 + (distMinus1 >> 7)];
}

inline unsigned ReverseBits(unsigned code, int length) {
    unsigned out = 0;
    for (int i = 0; i < length; ++i, code >>= 1) out = (out << 1) | (code & 1);
    return out;
}

// Canonical codes from lengths, bit-reversed for LSB-first output.
void AssignCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
    unsigned lengthCount[kMaxCodeBits + 1] = {};
    for (int i = 0; i < count; ++i) ++lengthCount[lengths[i]];
    lengthCount[0] = 0;
    unsigned next[kMaxCodeBits + 2] = {};
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + lengthCount[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int i = 0; i < count; ++i)
        if (lengths[i]) codes[i] = std::uint16_t(ReverseBits(next[lengths[i]]++, lengths[i]));
}

// Huffman code lengths limited to maxBits. Symbols with zero frequency get length
// 0; at least two symbols always get a code, as inflaters expect.
void BuildLengths(DeflateState& s, const std::uint32_t* freq, int count, int maxBits,
                  std::uint8_t* lengths) {
    constexpr int kMaxSymbols = kLiteralCodes + 2;
    std::memset(lengths, 0, std::size_t(count));
    int used[kMaxSymbols];
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (freq[i]) used[n++] = i;
    for (int dummy = 0; n < 2; ++dummy)
        if (!freq[dummy] && (n == 0 || used[0] != dummy)) used[n++] = dummy;

    auto weightOf = [&](int symbol) { return std::max<std::uint32_t>(freq[symbol], 1); };
    // Least frequent first; ties by symbol for a stable result.
    std::sort(used, used + n, [&](int a, int b) {
        std::uint32_t fa = weightOf(a), fb = weightOf(b);
        return fa != fb ? fa < fb : a < b;
    });

    // Two-queue Huffman construction over leaves sorted by weight.
    std::uint64_t weight[2 * kMaxSymbols];
    int parent[2 * kMaxSymbols];
    for (int i = 0; i < n; ++i) weight[i] = weightOf(used[i]);
    int leaf = 0, node = n, made = n;
    auto takeSmallest = [&]() {
        if (leaf < n && (node >= made || weight[leaf] <= weight[node])) return leaf++;
        return node++;
    };
    while (made < 2 * n - 1) {
        int a = takeSmallest(), b = takeSmallest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = made;
        ++made;
    }
    int depth[2 * kMaxSymbols];
    depth[2 * n - 2] = 0;
    for (int i = 2 * n - 3; i >= 0; --i) depth[i] = depth[parent[i]] + 1;

    unsigned lengthCount[2 * kMaxSymbols] = {};
    int deepest = 0;
    for (int i = 0; i < n; ++i) {
        ++lengthCount[depth[i]];
        deepest = std::max(deepest, depth[i]);
    }
    // Fold over-long codes back within maxBits, keeping the code complete.
    for (int bits = deepest; bits > maxBits; --bits) {
        while (lengthCount[bits] > 0) {
            int j = bits - 2;
            while (lengthCount[j] == 0) --j;
            lengthCount[bits] -= 2;
            lengthCount[bits - 1] += 1;
            lengthCount[j + 1] += 2;
            lengthCount[j] -= 1;
        }
    }
    // Longest codes to the least frequent symbols.
    int at = 0;
    for (int bits = std::min(deepest, maxBits); bits >= 1; --bits)
        for (unsigned k = 0; k < lengthCount[bits]; ++k) lengths[used[at++]] = std::uint8_t(bits);
    if (at != n) s.fail("bad code lengths");
}

// Run-length tokens of a code-length sequence: symbols 0..15, 16 (repeat the
// previous 3-6 times), 17 (3-10 zeros), 18 (11-138 zeros).
struct LengthToken {
    std::uint8_t symbol;
    std::uint8_t extra;
};

void TokenizeLengths(const std::uint8_t* lengths, int count, std::vector<LengthToken>& tokens) {
    int i = 0;
    int previous = -1;
    while (i < count) {
        int len = lengths[i];
        int run = 1;
        while (i + run < count && lengths[i + run] == len) ++run;
        i += run;
        if (len == 0) {
            while (run >= 11) {
                int take = std::min(run, 138);
                tokens.push_back({18, std::uint8_t(take - 11)});
                run -= take;
            }
            if (run >= 3) {
                tokens.push_back({17, std::uint8_t(run - 3)});
                run = 0;
            }
        } else {
            if (len != previous || run < 3) {
                tokens.push_back({std::uint8_t(len), 0});
                --run;
            }
            while (run >= 3) {
                int take = std::min(run, 6);
                tokens.push_back({16, std::uint8_t(take - 3)});
                run -= take;
            }
        }
        while (run-- > 0) tokens.push_back({std::uint8_t(len), 0});
        previous = len;
    }
}

// ---- bit output ----

void EmitBuffer(DeflateState& s) {
    if (!s.ioFailed && !(*s.write)(s.out.data(), s.outUsed)) s.ioFailed = true;
    s.totalOut += s.outUsed;
    s.outUsed = 0;
}

void DrainBytes(DeflateState& s) {
    // Whole bytes leave eight at a time while the work buffer has room for them.
    if (s.outUsed + 8 <= s.out.size()) {
        std::uint64_t bits = s.bitBuffer;
        std::memcpy(&s.out[s.outUsed], &bits, 8);
        int bytes = s.bitCount >> 3;
        s.outUsed += std::size_t(bytes);
        s.bitBuffer = bytes == 8 ? 0 : s.bitBuffer >> (8 * bytes);
        s.bitCount -= 8 * bytes;
        if (s.outUsed == s.out.size()) EmitBuffer(s);
        return;
    }
    while (s.bitCount >= 8) {
        s.out[s.outUsed++] = std::uint8_t(s.bitBuffer);
        s.bitBuffer >>= 8;
        s.bitCount -= 8;
        if (s.outUsed == s.out.size()) EmitBuffer(s);
    }
}

inline void PutBits(DeflateState& s, unsigned value, int count) {
    s.bitBuffer |= std::uint64_t(value) << s.bitCount;
    s.bitCount += count;
    if (s.bitCount >= 32) DrainBytes(s);
}

// Bits sent in this stream so far.
std::uint64_t BitsSent(const DeflateState& s) { return (s.totalOut + s.outUsed) * 8 + unsigned(s.bitCount); }

// The bit output of the state held in locals for the symbol loop: stores into
// the work buffer would otherwise send every field back to memory.
class BitWriter {
public:
    explicit BitWriter(DeflateState& s)
        : s_(s), out_(s.out.data()), size_(s.out.size()), used_(s.outUsed), bits_(s.bitBuffer),
          count_(unsigned(s.bitCount)) {}
    ~BitWriter() { sync(); }

    // Fewer than 32 bits wait after drain(), so a literal, or a length or a
    // distance code with its extra bits (at most 28), fits before the next one.
    void put(unsigned value, unsigned count) {
        bits_ |= std::uint64_t(value) << count_;
        count_ += count;
    }
    void drain() {
        if (count_ < 32) return;
        if (used_ + 8 <= size_) {
            std::memcpy(out_ + used_, &bits_, 8);
            unsigned bytes = count_ >> 3;
            used_ += bytes;
            bits_ >>= 8 * bytes;
            count_ &= 7;
            return;
        }
        sync();
        DrainBytes(s_);
        used_ = s_.outUsed;
        bits_ = s_.bitBuffer;
        count_ = unsigned(s_.bitCount);
    }

private:
    void sync() {
        s_.outUsed = used_;
        s_.bitBuffer = bits_;
        s_.bitCount = int(count_);
    }

    DeflateState& s_;
    std::uint8_t* out_;
    std::size_t size_, used_;
    std::uint64_t bits_;
    unsigned count_;
};

void AlignToByte(DeflateState& s) {
    int pad = (8 - s.bitCount % 8) % 8;
    PutBits(s, 0, pad);
    DrainBytes(s);
}

// ---- block forms ----

void BuildFixed(DeflateState& s) {
    if (s.fixedReady) return;
    for (int i = 0; i < kLiteralCodes + 2; ++i)
        s.fixedLitLen[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    AssignCodes(s.fixedLitLen.data(), kLiteralCodes + 2, s.fixedLitCode.data());
    s.fixedDistLen.fill(5);
    AssignCodes(s.fixedDistLen.data(), kDistanceCodes, s.fixedDistCode.data());
    s.fixedReady = true;
}

void SendSymbols(DeflateState& s, const std::uint16_t* litCode, const std::uint8_t* litLen,
                 const std::uint16_t* distCode, const std::uint8_t* distLen) {
    const CodeTables& t = Tables();
    const std::uint8_t* symLength = s.symLength.data();
    const std::uint16_t* symDistance = s.symDistance.data();
    BitWriter w(s);
    for (unsigned i = 0, n = s.symbols; i < n; ++i) {
        unsigned dist = symDistance[i];
        unsigned lc = symLength[i];
        if (dist == 0) {
            w.put(litCode[lc], litLen[lc]);
            w.drain();
            continue;
        }
        unsigned code = t.lengthCode[lc];
        w.put(litCode[257 + code], litLen[257 + code]);
        w.put(lc - t.lengthBase[code], kLengthExtra[code]);
        w.drain();
        --dist;
        unsigned dcode = DistanceCode(t, dist);
        if (dcode >= unsigned(kDistanceCodes)) {
            s.fail("bad distance code");
            return;
        }
        w.put(distCode[dcode], distLen[dcode]);
        w.put(dist - t.distBase[dcode], kDistanceExtra[dcode]);
        w.drain();
    }
    w.put(litCode[kEndOfBlock], litLen[kEndOfBlock]);
    w.drain();
}

std::uint64_t SymbolBits(const std::uint32_t* litFreq, const std::uint8_t* litLen,
                         const std::uint32_t* distFreq, const std::uint8_t* distLen) {
    std::uint64_t bits = 0;
    for (int i = 0; i < kLiteralCodes; ++i) {
        bits += std::uint64_t(litFreq[i]) * litLen[i];
        if (i >= 257) bits += std::uint64_t(litFreq[i]) * kLengthExtra[i - 257];
    }
    for (int i = 0; i < kDistanceCodes; ++i)
        bits += std::uint64_t(distFreq[i]) * (distLen[i] + kDistanceExtra[i]);
    return bits;
}

void SendStored(DeflateState& s, const std::uint8_t* data, std::size_t length, bool last) {
    // A stored block holds at most 65535 bytes; longer runs become several blocks.
    do {
        std::size_t piece = std::min<std::size_t>(length, 65535);
        bool final = last && piece == length;
        PutBits(s, final ? 1 : 0, 3);
        AlignToByte(s);
        PutBits(s, unsigned(piece), 16);
        PutBits(s, unsigned(~piece & 0xffff), 16);
        DrainBytes(s);
        for (std::size_t done = 0; done < piece;) {
            std::size_t n = std::min(piece - done, s.out.size() - s.outUsed);
            std::memcpy(&s.out[s.outUsed], data + done, n);
            s.outUsed += n;
            done += n;
            if (s.outUsed == s.out.size()) EmitBuffer(s);
        }
        data += piece;
        length -= piece;
    } while (length > 0);
}

}  // namespace

void ResetBlock(DeflateState& s) {
    s.symbols = 0;
    s.matches = 0;
    s.litFreq.fill(0);
    s.distFreq.fill(0);
    s.litFreq[kEndOfBlock] = 1;
}

bool TallyMatch(DeflateState& s, unsigned distance, unsigned length) {
    const CodeTables& t = Tables();
    if (distance == 0 || distance > unsigned(kMaxDistance) || length < unsigned(kMinMatch) ||
        length > unsigned(kMaxMatch)) {
        s.fail("invalid match");
        return false;
    }
    s.symLength[s.symbols] = std::uint8_t(length - kMinMatch);
    s.symDistance[s.symbols] = std::uint16_t(distance);
    ++s.symbols;
    ++s.matches;
    ++s.litFreq[257 + t.lengthCode[length - kMinMatch]];
    ++s.distFreq[DistanceCode(t, distance - 1)];
    if (s.symbols == unsigned(kSymbolLimit) || s.matches == unsigned(kMatchLimit)) return true;
    // End a block early where it already compresses well and literals dominate.
    if ((s.symbols & 0xfff) == 0) {
        std::uint64_t estimate = std::uint64_t(s.symbols) * 8;
        for (int d = 0; d < kDistanceCodes; ++d) estimate += std::uint64_t(s.distFreq[d]) * (5 + kDistanceExtra[d]);
        estimate >>= 3;
        std::uint64_t input = std::uint64_t(long(s.strstart) - s.blockStart);
        if (s.matches < s.symbols / 2 && estimate < input / 2) return true;
    }
    return false;
}

void FlushBlock(DeflateState& s, bool last) {
    std::uint8_t litLen[kLiteralCodes] = {};
    std::uint8_t distLen[kDistanceCodes] = {};
    BuildLengths(s, s.litFreq.data(), kLiteralCodes, kMaxCodeBits, litLen);
    BuildLengths(s, s.distFreq.data(), kDistanceCodes, kMaxCodeBits, distLen);

    int litCount = kLiteralCodes;
    while (litCount > 257 && litLen[litCount - 1] == 0) --litCount;
    int distCount = kDistanceCodes;
    while (distCount > 1 && distLen[distCount - 1] == 0) --distCount;

    std::uint8_t allLengths[kLiteralCodes + kDistanceCodes];
    std::memcpy(allLengths, litLen, litCount);
    std::memcpy(allLengths + litCount, distLen, distCount);
    std::vector<LengthToken> tokens;
    tokens.reserve(litCount + distCount);
    TokenizeLengths(litLen, litCount, tokens);
    TokenizeLengths(distLen, distCount, tokens);
    std::uint32_t blFreq[kBitLengthCodes] = {};
    for (const auto& tok : tokens) ++blFreq[tok.symbol];
    std::uint8_t blLen[kBitLengthCodes] = {};
    BuildLengths(s, blFreq, kBitLengthCodes, kMaxBitLengthBits, blLen);
    int blCount = kBitLengthCodes;
    while (blCount > 4 && blLen[kBitLengthOrder[blCount - 1]] == 0) --blCount;

    std::uint64_t treeBits = 5 + 5 + 4 + 3 * std::uint64_t(blCount);
    for (const auto& tok : tokens) treeBits += blLen[tok.symbol] + kBitLengthExtra[tok.symbol];
    std::uint64_t dynamicBits = treeBits + SymbolBits(s.litFreq.data(), litLen, s.distFreq.data(), distLen);

    BuildFixed(s);
    std::uint64_t fixedBits = SymbolBits(s.litFreq.data(), s.fixedLitLen.data(), s.distFreq.data(),
                                         s.fixedDistLen.data());

    std::uint64_t dynamicBytes = (dynamicBits + 3 + 7) >> 3;
    std::uint64_t fixedBytes = (fixedBits + 3 + 7) >> 3;
    std::uint64_t bestBytes = std::min(dynamicBytes, fixedBytes);
    std::uint64_t storedLength = std::uint64_t(long(s.strstart) - s.blockStart);
    bool storable = s.blockStart >= 0;

    std::uint64_t before = BitsSent(s);
    std::uint64_t expected;
    if (storable && storedLength + 4 <= bestBytes) {
        SendStored(s, s.window.data() + s.blockStart, std::size_t(storedLength), last);
        expected = 0;  // alignment makes the exact count position-dependent
    } else if (fixedBytes <= dynamicBytes) {
        PutBits(s, (1u << 1) | (last ? 1 : 0), 3);
        SendSymbols(s, s.fixedLitCode.data(), s.fixedLitLen.data(), s.fixedDistCode.data(),
                    s.fixedDistLen.data());
        expected = 3 + fixedBits;
    } else {
        std::uint16_t litCode[kLiteralCodes] = {};
        std::uint16_t distCode[kDistanceCodes] = {};
        std::uint16_t blCode[kBitLengthCodes] = {};
        AssignCodes(litLen, kLiteralCodes, litCode);
        AssignCodes(distLen, kDistanceCodes, distCode);
        AssignCodes(blLen, kBitLengthCodes, blCode);
        PutBits(s, (2u << 1) | (last ? 1 : 0), 3);
        PutBits(s, unsigned(litCount - 257), 5);
        PutBits(s, unsigned(distCount - 1), 5);
        PutBits(s, unsigned(blCount - 4), 4);
        for (int i = 0; i < blCount; ++i) PutBits(s, blLen[kBitLengthOrder[i]], 3);
        for (const auto& tok : tokens) {
            PutBits(s, blCode[tok.symbol], blLen[tok.symbol]);
            if (kBitLengthExtra[tok.symbol]) PutBits(s, tok.extra, kBitLengthExtra[tok.symbol]);
        }
        SendSymbols(s, litCode, litLen, distCode, distLen);
        expected = 3 + dynamicBits;
    }
    if (expected && BitsSent(s) - before != expected) s.fail("bad compressed size");
    (void)allLengths;

    ResetBlock(s);
    s.blockStart = long(s.strstart);
    if (last) AlignToByte(s);
}

void FinishOutput(DeflateState& s) {
    AlignToByte(s);
    if (s.outUsed) EmitBuffer(s);
}

}  // namespace vz::zip
