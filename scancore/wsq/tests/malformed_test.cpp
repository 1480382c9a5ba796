// Damaged, truncated and hostile files: each is refused with an error, and
// nothing reads outside the input (this file also runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "allocation_probe.h"
#include "scancore/wsq/wsq.h"
#include "wsq_test_support.h"

#ifndef WSQ_SUITE
#define WSQ_SUITE WsqMalformed
#endif

namespace vz::wsq {
namespace {

using wsqtest::Bytes;
using wsqtest::Segment;

constexpr int kW = 64, kH = 48;

Bytes sampleFile() {
    Bytes img(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) img[y * kW + x] = static_cast<std::uint8_t>(128 + 90 * std::sin(x * 0.7 + y * 0.3));
    const Encoded e = encode(img, kW, kH, 500, 2.0);
    EXPECT_TRUE(e.ok()) << e.error;
    return e.bytes;
}

std::size_t indexOf(const std::vector<Segment>& p, unsigned marker, int skip = 0) {
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i].marker == marker && skip-- == 0) return i;
    ADD_FAILURE() << "marker not found";
    return 0;
}

void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

TEST(WSQ_SUITE, SampleFileIsValid) { ASSERT_TRUE(decode(sampleFile()).ok()); }

TEST(WSQ_SUITE, EveryTruncationIsRefused) {
    const Bytes f = sampleFile();
    for (std::size_t n = 0; n < f.size(); ++n) {
        const Bytes cut(f.begin(), f.begin() + n);
        const Decoded d = decode(cut);
        ASSERT_FALSE(d.ok()) << "accepted a file cut to " << n << " of " << f.size() << " bytes";
        ASSERT_FALSE(d.error.empty());
    }
}

TEST(WSQ_SUITE, DamagedSegmentsAreRefused) {
    using Edit = std::function<void(std::vector<Segment>&)>;
    const unsigned SOF = 0xFFA2, SOB = 0xFFA3, DTT = 0xFFA4, DQT = 0xFFA5, DHT = 0xFFA6;
    struct Case {
        const char* what;
        Edit edit;
    };
    const Case cases[] = {
        {"frame marker of another format", [&](auto& p) { p[indexOf(p, SOF)].marker = 0xFFC0; }},
        {"unknown marker", [&](auto& p) { p[indexOf(p, DTT)].marker = 0xFFAF; }},
        {"start-of-image inside", [&](auto& p) { p.insert(p.begin() + 1, Segment{0xFFA0, {}, {}}); }},
        {"second frame header", [&](auto& p) { p.insert(p.begin() + indexOf(p, SOF), p[indexOf(p, SOF)]); }},
        {"huge dimensions", [&](auto& p) { put16(p[indexOf(p, SOF)].body, 2, 65535); put16(p[indexOf(p, SOF)].body, 4, 65535); }},
        {"zero width", [&](auto& p) { put16(p[indexOf(p, SOF)].body, 4, 0); }},
        {"short frame header", [&](auto& p) { p[indexOf(p, SOF)].body.resize(9); }},
        {"long frame header", [&](auto& p) { p[indexOf(p, SOF)].body.push_back(0); }},
        {"even-length filters", [&](auto& p) { p[indexOf(p, DTT)].body[0] = 8; }},
        {"overlong filters", [&](auto& p) { p[indexOf(p, DTT)].body[1] = 31; }},
        {"bad filter sign", [&](auto& p) { p[indexOf(p, DTT)].body[2] = 7; }},
        {"short quantization table", [&](auto& p) { p[indexOf(p, DQT)].body.resize(200); }},
        {"no quantization table", [&](auto& p) { p.erase(p.begin() + indexOf(p, DQT)); }},
        {"no transform table", [&](auto& p) { p.erase(p.begin() + indexOf(p, DTT)); }},
        {"Huffman table number 9", [&](auto& p) { p[indexOf(p, DHT)].body[0] = 9; }},
        {"block names an undefined table", [&](auto& p) { p[indexOf(p, SOB)].body[0] = 3; }},
        {"over-full code lengths", [&](auto& p) { p[indexOf(p, DHT)].body[1] = 3; }},
        {"more than 256 codes", [&](auto& p) {
             auto& b = p[indexOf(p, DHT)].body;
             for (int i = 1; i <= 16; ++i) b[i] = 200;
         }},
        {"no codes", [&](auto& p) {
             auto& b = p[indexOf(p, DHT)].body;
             b.resize(17);
             for (int i = 1; i <= 16; ++i) b[i] = 0;
         }},
        {"codes missing their symbols", [&](auto& p) { p[indexOf(p, DHT)].body.resize(20); }},
        {"block before its tables", [&](auto& p) { std::rotate(p.begin(), p.begin() + indexOf(p, SOB), p.end()); }},
        {"missing block", [&](auto& p) { p.erase(p.begin() + indexOf(p, SOB, 2)); }},
        {"fourth block", [&](auto& p) { p.push_back(p[indexOf(p, SOB, 2)]); }},
        {"coded data cut short", [&](auto& p) { auto& c = p[indexOf(p, SOB, 1)].coded; c.resize(c.size() / 2); }},
        {"zero run past the end of its block", [&](auto& p) {
             // One code, "0": a 16-bit zero run, here 65535 zeros.
             auto& t = p[indexOf(p, DHT, 1)].body;
             t = Bytes(18, 0);
             t[0] = 1;
             t[1] = 1;
             t[17] = 106;
             p[indexOf(p, SOB, 1)].coded = {0x7F, 0xFF, 0x00, 0xFF, 0x00};
         }},
        {"symbol outside the code set", [&](auto& p) {
             auto& t = p[indexOf(p, DHT)].body;
             t = Bytes(18, 0);
             t[1] = 1;
             t[17] = 255;
             p[indexOf(p, SOB)].coded = {0x00};
         }},
    };
    const auto segments = wsqtest::split(sampleFile());
    for (const Case& c : cases) {
        auto p = segments;
        c.edit(p);
        const Decoded d = decode(wsqtest::join(p));
        EXPECT_FALSE(d.ok()) << c.what;
        EXPECT_FALSE(d.error.empty()) << c.what;
    }
}

TEST(WSQ_SUITE, LongestAcceptedFiltersStayInBounds) {
    // 15-tap filters of arbitrary values: the image is nonsense, but every
    // tap must land inside the data, down to subbands of a few samples.
    auto segments = wsqtest::split(sampleFile());
    for (auto& p : segments) {
        if (p.marker != 0xFFA4) continue;
        p.body = {15, 15};
        for (int i = 0; i < 16; ++i) p.body.insert(p.body.end(), {std::uint8_t(i & 1), 3, 0, 0, 1, std::uint8_t(40 + i)});
    }
    const Decoded d = decode(wsqtest::join(segments));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.image.pixels.size(), std::size_t(kW) * kH);
}

TEST(WSQ_SUITE, RawBytesAreRefused) {
    const Bytes f = sampleFile();
    const Bytes cases[] = {
        {},
        {0xFF, 0xD8, 0xFF, 0xE0},                        // another format
        {0xFF, 0xA0, 0xFF, 0xA1},                        // nothing between start and end
        {0xFF, 0xA0, 0xFF, 0xA8, 0x00, 0x01},            // length shorter than its own field
        {0xFF, 0xA0, 0xFF, 0xA8, 0xFF, 0xFF, 'a', 'b'},  // length beyond the data
        {0x00, 0xA0},
    };
    for (const Bytes& b : cases) EXPECT_FALSE(decode(b).ok());
    Bytes noEnd(f.begin(), f.end() - 2);
    noEnd.insert(noEnd.end(), {0xFF, 0xA0});
    EXPECT_FALSE(decode(noEnd).ok());
}

// A flat image codes no coefficient at all, so a few hundred bytes can declare
// any size: the size is refused before the decoder allocates for it.
TEST(WSQ_SUITE, DeclaredSizeIsCheckedBeforeAnythingIsAllocated) {
    const Encoded flat = encode(Bytes(kW * kH, 90), kW, kH, 500, 2.0);
    ASSERT_TRUE(flat.ok()) << flat.error;
    auto declaring = [&](int w, int h) {
        auto p = wsqtest::split(flat.bytes);
        put16(p[indexOf(p, 0xFFA2)].body, 2, static_cast<unsigned>(h));
        put16(p[indexOf(p, 0xFFA2)].body, 4, static_cast<unsigned>(w));
        return wsqtest::join(p);
    };
    const Bytes bomb = declaring(8192, 8192);
    ASSERT_LT(bomb.size(), 2000u);
    struct Case {
        const char* what;
        std::int64_t limit;
    };
    for (const Case& c : {Case{"default limit", kDefaultMaxPixels}, Case{"caller's limit", 500 * 500}}) {
        wsqtest::resetLargestAllocation();
        const Decoded d = decode(bomb, c.limit);
        EXPECT_LT(wsqtest::largestAllocation(), std::size_t{1} << 20) << c.what;
        EXPECT_FALSE(d.ok()) << c.what;
        EXPECT_TRUE(d.tooLarge) << c.what;
        EXPECT_EQ(d.image.width, 8192) << c.what;
        EXPECT_EQ(d.image.height, 8192) << c.what;
        EXPECT_TRUE(d.image.pixels.empty()) << c.what;
    }

    // The limit is a pixel count: exactly at it the file decodes.
    const Bytes wide = declaring(300, 200);
    EXPECT_TRUE(decode(wide, 300 * 200 - 1).tooLarge);
    const Decoded d = decode(wide, 300 * 200);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_FALSE(d.tooLarge);
    EXPECT_EQ(d.image.pixels.size(), 300u * 200u);
    EXPECT_FALSE(decode(Bytes{0xFF, 0xA0, 0xFF, 0xA1}).tooLarge) << "damage is no size refusal";
}

TEST(WSQ_SUITE, RandomDamageNeverCrashes) {
    const Bytes f = sampleFile();
    std::mt19937 rng(11);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes b = f;
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i)
            b[std::uniform_int_distribution<std::size_t>(0, b.size() - 1)(rng)] ^=
                static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 255)(rng));
        const Decoded d = decode(b);
        if (d.ok()) {
            ASSERT_EQ(d.image.pixels.size(), std::size_t(d.image.width) * d.image.height);
        } else {
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vz::wsq
