// Internal state of the deflate compressor, shared by the match finder
// (deflate.cpp) and the block coder (deflate_trees.cpp).
#pragma once

#include "net/zip/deflate.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz::zip {

constexpr int kWindowSize = 32768;
constexpr int kWindowMask = kWindowSize - 1;
constexpr int kBufferSize = 2 * kWindowSize;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kMinLookahead = kMaxMatch + kMinMatch + 1;  // 262
constexpr int kMaxDistance = kWindowSize - kMinLookahead;  // 32506
constexpr int kHashBits = 15;
constexpr int kHashSize = 1 << kHashBits;
constexpr int kHashShift = 5;
constexpr int kTooFar = 4096;
// Level 8 of the usual table: good, lazy, nice length and chain length.
constexpr int kGoodLength = 32;
constexpr int kLazyLength = 128;
constexpr int kNiceLength = 258;
constexpr int kMaxChain = 1024;

constexpr int kLiteralCodes = 286;  // 256 literals, end of block, 29 length codes
constexpr int kDistanceCodes = 30;
constexpr int kLengthCodes = 29;
constexpr int kBitLengthCodes = 19;
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxBitLengthBits = 7;

constexpr int kSymbolLimit = 32767;   // symbols per block
constexpr int kMatchLimit = 32768;    // matches per block
constexpr int kOutputBuffer = 16384;

// Room past the window so that word-wide compares may overrun the lookahead.
constexpr int kWindowSlack = kMaxMatch + 16;

struct DeflateState {
    // Input window and hash chains.
    std::vector<std::uint8_t> window = std::vector<std::uint8_t>(kBufferSize + kWindowSlack);
    std::vector<std::uint16_t> head = std::vector<std::uint16_t>(kHashSize);
    std::vector<std::uint16_t> prev = std::vector<std::uint16_t>(kWindowSize);
    unsigned strstart = 0;
    unsigned lookahead = 0;
    long blockStart = 0;  // negative once the block's start slid out of the window
    unsigned matchStart = 0;
    bool inputEnded = false;

    // Symbols of the current block.
    std::vector<std::uint8_t> symLength = std::vector<std::uint8_t>(kSymbolLimit + 1);
    std::vector<std::uint16_t> symDistance = std::vector<std::uint16_t>(kSymbolLimit + 1);
    unsigned symbols = 0;
    unsigned matches = 0;
    std::array<std::uint32_t, kLiteralCodes + 2> litFreq{};
    std::array<std::uint32_t, kDistanceCodes> distFreq{};

    // Fixed code tables, built at first use.
    bool fixedReady = false;
    std::array<std::uint16_t, kLiteralCodes + 2> fixedLitCode{};
    std::array<std::uint8_t, kLiteralCodes + 2> fixedLitLen{};
    std::array<std::uint16_t, kDistanceCodes> fixedDistCode{};
    std::array<std::uint8_t, kDistanceCodes> fixedDistLen{};

    // Bit output through the work buffer.
    std::uint64_t bitBuffer = 0;
    int bitCount = 0;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kOutputBuffer);
    std::size_t outUsed = 0;
    std::uint64_t totalOut = 0;

    const Deflater::ReadFn* read = nullptr;
    const Deflater::WriteFn* write = nullptr;
    bool ioFailed = false;
    std::string error;

    void fail(const char* text) {
        if (error.empty()) error = text;
    }
};

// Block coder (deflate_trees.cpp).
void ResetBlock(DeflateState& s);
// Records one literal / one match; true when the block must end now.
inline bool TallyLiteral(DeflateState& s, unsigned byte) {
    s.symLength[s.symbols] = std::uint8_t(byte);
    s.symDistance[s.symbols] = 0;
    ++s.symbols;
    ++s.litFreq[byte];
    return s.symbols == unsigned(kSymbolLimit);
}
bool TallyMatch(DeflateState& s, unsigned distance, unsigned length);
// Emits the current block of input bytes [blockStart, strstart).
void FlushBlock(DeflateState& s, bool last);
// Drains the bit buffer to a byte boundary and the work buffer to the writer.
void FinishOutput(DeflateState& s);

}  // namespace vz::zip
