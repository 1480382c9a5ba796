// Match finder of the deflate compressor: sliding window, hash chains and lazy
// evaluation at level 8.
#include "net/zip/deflate_state.h"

#include <algorithm>
#include <cstring>

namespace vz::zip {

namespace {

inline unsigned HashAt(const std::uint8_t* p) {
    return ((unsigned(p[0]) << (2 * kHashShift)) ^ (unsigned(p[1]) << kHashShift) ^ p[2]) &
           (kHashSize - 1);
}

// Links position pos into its hash chain and returns the previous chain head.
inline unsigned InsertString(DeflateState& s, unsigned pos) {
    unsigned h = HashAt(&s.window[pos]);
    unsigned head = s.head[h];
    s.prev[pos & kWindowMask] = std::uint16_t(head);
    s.head[h] = std::uint16_t(pos);
    return head;
}

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Length of the common prefix of a and b, at most kMaxMatch.
inline unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b) {
    unsigned n = 0;
    while (n < kMaxMatch) {
        std::uint64_t diff = Load64(a + n) ^ Load64(b + n);
        if (diff) {
            n += unsigned(__builtin_ctzll(diff)) >> 3;
            return std::min<unsigned>(n, kMaxMatch);
        }
        n += 8;
    }
    return kMaxMatch;
}

inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The chain link after pos. Inside a run of one byte value each position links
// to the one before it; that case goes through a predicted branch, so the walk
// runs ahead on pos - 1 instead of waiting for the load. The asm keeps the
// compiler from folding the branch back into the load's value.
inline unsigned NextInChain(const std::uint16_t* prev, unsigned pos) {
    unsigned next = prev[pos & kWindowMask];
    unsigned before = pos - 1;
    if (__builtin_expect(next == before, 1)) {
        asm("" : "+r"(before));
        return before;
    }
    return next;
}

// Longest match for the string at strstart along the chain from curMatch, longer
// than prevLength; sets matchStart. The length is capped at the lookahead.
inline unsigned LongestMatch(DeflateState& s, unsigned curMatch, unsigned prevLength) {
    unsigned chain = kMaxChain;
    const std::uint8_t* window = s.window.data();
    const std::uint8_t* scan = window + s.strstart;
    unsigned best = prevLength;
    unsigned nice = std::min<unsigned>(kNiceLength, s.lookahead);
    unsigned limit = s.strstart > unsigned(kMaxDistance) ? s.strstart - kMaxDistance : 0;
    const std::uint16_t* prev = s.prev.data();
    if (prevLength >= unsigned(kGoodLength)) chain >>= 2;

    // A candidate can only beat `best` if it agrees on the first bytes and on
    // the bytes around position best; equal hashes and equal first two bytes
    // imply an equal third byte.
    std::uint16_t scanStart16 = Load16(scan);
    std::uint32_t scanStart32 = Load32(scan);
    std::uint32_t scanEnd = best >= 3 ? Load32(scan + best - 3) : Load16(scan + best - 1);
    do {
        const std::uint8_t* match = window + curMatch;
        if (best >= 3) {
            if (Load32(match + best - 3) != scanEnd || Load32(match) != scanStart32) continue;
        } else if (Load16(match + best - 1) != scanEnd || Load16(match) != scanStart16) {
            continue;
        }
        unsigned len = 2 + CommonLength(scan + 2, match + 2);
        if (len > kMaxMatch) len = kMaxMatch;
        if (len > best) {
            s.matchStart = curMatch;
            best = len;
            if (len >= nice) break;
            scanEnd = Load32(scan + best - 3);
        }
    } while ((curMatch = NextInChain(prev, curMatch)) > limit && --chain != 0);
    return std::min(best, s.lookahead);
}

// Moves the upper half of the window down and rebases every chain position.
void Slide(DeflateState& s) {
    std::memmove(s.window.data(), s.window.data() + kWindowSize, kWindowSize);
    s.matchStart -= std::min<unsigned>(s.matchStart, kWindowSize);
    s.strstart -= kWindowSize;
    s.blockStart -= kWindowSize;
    for (auto& p : s.head) p = std::uint16_t(p >= kWindowSize ? p - kWindowSize : 0);
    for (auto& p : s.prev) p = std::uint16_t(p >= kWindowSize ? p - kWindowSize : 0);
}

// Refills the lookahead, sliding first when the position is deep in the upper half.
void FillWindow(DeflateState& s) {
    if (s.inputEnded) return;
    if (s.strstart >= unsigned(kWindowSize + kMaxDistance)) Slide(s);
    unsigned end = s.strstart + s.lookahead;
    while (end < unsigned(kBufferSize)) {
        long got = (*s.read)(s.window.data() + end, kBufferSize - end);
        if (got < 0) {
            s.ioFailed = true;
            s.inputEnded = true;
            break;
        }
        if (got == 0) {
            s.inputEnded = true;
            break;
        }
        end += unsigned(got);
    }
    s.lookahead = end - s.strstart;
    // Stale bytes past the input must not extend a match.
    std::memset(s.window.data() + end, 0, std::min<unsigned>(kWindowSlack, kBufferSize + kWindowSlack - end));
}

void ResetStream(DeflateState& s) {
    std::fill(s.head.begin(), s.head.end(), 0);
    // prev needs no clearing: a chain only reaches positions inserted in this stream.
    s.strstart = 0;
    s.lookahead = 0;
    s.blockStart = 0;
    s.matchStart = 0;
    s.inputEnded = false;
    s.bitBuffer = 0;
    s.bitCount = 0;
    s.outUsed = 0;
    s.totalOut = 0;
    s.ioFailed = false;
    s.error.clear();
    ResetBlock(s);
}

// Lazy evaluation: a match is emitted only when the match at the next byte is
// not longer.
void CompressLazy(DeflateState& s) {
    unsigned matchLength = kMinMatch - 1;
    bool matchAvailable = false;
    for (;;) {
        if (s.lookahead < unsigned(kMinLookahead)) {
            FillWindow(s);
            if (s.ioFailed || s.lookahead == 0) break;
        }
        // Cache misses of the coming positions start early: the chain head two
        // ahead, and the first candidate of the next one.
        const std::uint8_t* here = s.window.data() + s.strstart;
        __builtin_prefetch(&s.head[HashAt(here + 2)]);
        unsigned nextHead = s.head[HashAt(here + 1)];
        __builtin_prefetch(s.window.data() + nextHead);
        __builtin_prefetch(&s.prev[nextHead & kWindowMask]);

        unsigned hashHead = 0;
        if (s.lookahead >= unsigned(kMinMatch)) hashHead = InsertString(s, s.strstart);

        unsigned prevLength = matchLength;
        unsigned prevMatch = s.matchStart;
        matchLength = kMinMatch - 1;
        if (hashHead != 0 && prevLength < unsigned(kLazyLength) &&
            s.strstart - hashHead <= unsigned(kMaxDistance)) {
            matchLength = LongestMatch(s, hashHead, prevLength);
            if (matchLength == unsigned(kMinMatch) && s.strstart - s.matchStart > unsigned(kTooFar))
                matchLength = kMinMatch - 1;
        }

        if (prevLength >= unsigned(kMinMatch) && matchLength <= prevLength) {
            unsigned maxInsert = s.strstart + s.lookahead - kMinMatch;
            bool flush = TallyMatch(s, s.strstart - 1 - prevMatch, prevLength);
            s.lookahead -= prevLength - 1;
            for (unsigned left = prevLength - 2; left != 0; --left)
                if (++s.strstart <= maxInsert) InsertString(s, s.strstart);
            matchAvailable = false;
            matchLength = kMinMatch - 1;
            ++s.strstart;
            if (flush) FlushBlock(s, false);
        } else if (matchAvailable) {
            bool flush = TallyLiteral(s, s.window[s.strstart - 1]);
            if (flush) FlushBlock(s, false);
            ++s.strstart;
            --s.lookahead;
        } else {
            matchAvailable = true;
            ++s.strstart;
            --s.lookahead;
        }
        if (s.ioFailed) break;
    }
    if (matchAvailable) TallyLiteral(s, s.window[s.strstart - 1]);
    FlushBlock(s, true);
}

}  // namespace

Deflater::Deflater() : state_(std::make_unique<DeflateState>()) {}
Deflater::~Deflater() = default;

bool Deflater::compress(const ReadFn& read, const WriteFn& write) {
    DeflateState& s = *state_;
    ResetStream(s);
    s.read = &read;
    s.write = &write;
    CompressLazy(s);
    FinishOutput(s);
    s.read = nullptr;
    s.write = nullptr;
    return !s.ioFailed && s.error.empty();
}

std::uint64_t Deflater::compressedSize() const { return state_->totalOut; }
const std::string& Deflater::error() const { return state_->error; }

std::vector<std::uint8_t> DeflateBytes(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    Deflater deflater;
    deflater.compress(
        [&](std::uint8_t* buf, std::size_t cap) {
            std::size_t n = std::min(cap, size - at);
            if (n) std::memcpy(buf, data + at, n);
            at += n;
            return long(n);
        },
        [&](const std::uint8_t* p, std::size_t n) {
            out.insert(out.end(), p, p + n);
            return true;
        });
    return out;
}

}  // namespace vz::zip
