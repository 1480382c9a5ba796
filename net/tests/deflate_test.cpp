#include "net/tests/record_fixture.h"
#include "net/zip/crc32.h"
#include "net/zip/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using vz::zip::DeflateBytes;
using vz::zip::Deflater;
using Bytes = std::vector<std::uint8_t>;

// zlib as the reference inflater: the stream must end with a final block and
// nothing may follow it.
bool InflateRaw(const Bytes& stream, Bytes& out, std::size_t expected) {
    out.assign(expected + 64, 0);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = inflate(&z, Z_FINISH);
    bool ok = rc == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    return ok;
}

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) b = std::uint8_t(rng());
    return v;
}

// Text from a small vocabulary: many short matches at all distances, and long
// enough to slide the window several times.
Bytes Words(std::size_t n, unsigned seed) {
    static const char* words[] = {"ridge ", "delta ", "core ", "whorl ", "loop ", "arch ", "palm ", "\r\n"};
    std::mt19937 rng(seed);
    Bytes v;
    while (v.size() < n) {
        const char* w = words[rng() % 8];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    v.resize(n);
    return v;
}

// A block of random bytes repeated at a fixed distance: matches right at and
// past the largest distance the compressor may use.
Bytes RepeatedAt(std::size_t distance, std::size_t copies) {
    Bytes unit = Random(distance, 7);
    Bytes v;
    for (std::size_t i = 0; i < copies; ++i) v.insert(v.end(), unit.begin(), unit.end());
    return v;
}

TEST(NetDeflate, StreamsInflateToTheOriginal) {
    struct Case {
        const char* what;
        Bytes data;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"three bytes", FromString("abc")},
        {"zeros", Bytes(300000, 0)},
        {"random", Random(200000, 1)},
        {"words", Words(700000, 2)},
        {"distance 32506", RepeatedAt(32506, 4)},
        {"distance 32507", RepeatedAt(32507, 4)},
        {"distance 258", RepeatedAt(258, 600)},
        {"grey bmp", FromString(vz::nettest::GreyBmp(vz::nettest::Fingerprint(0)))},
        {"person file", FromString(vz::nettest::PersonFileGbk())},
        {"jpeg", FromString(vz::nettest::JpegPhoto(320, 240, 3))},
    };
    for (const auto& c : cases) {
        Bytes stream = DeflateBytes(c.data.data(), c.data.size());
        Bytes back;
        EXPECT_TRUE(InflateRaw(stream, back, c.data.size())) << c.what;
        EXPECT_TRUE(back == c.data) << c.what;
    }
}

TEST(NetDeflate, EmptyInputIsOneEmptyFixedBlock) {
    Bytes stream = DeflateBytes(nullptr, 0);
    EXPECT_EQ(stream, (Bytes{0x03, 0x00}));
}

// Incompressible input goes out as stored blocks, so it grows only by block headers.
TEST(NetDeflate, IncompressibleInputBarelyGrows) {
    Bytes data = Random(1 << 20, 5);
    Bytes stream = DeflateBytes(data.data(), data.size());
    EXPECT_LE(stream.size(), data.size() + data.size() / 2000 + 16);
}

// However the input arrives, and however often one compressor is reused, the
// stream is the same.
TEST(NetDeflate, ReadPiecesAndReuseDoNotChangeTheStream) {
    Bytes data = Words(150000, 9);
    Bytes whole = DeflateBytes(data.data(), data.size());
    Deflater deflater;
    for (int round = 0; round < 2; ++round) {
        std::size_t at = 0, step = 1;
        Bytes stream;
        bool ok = deflater.compress(
            [&](std::uint8_t* buf, std::size_t cap) {
                std::size_t n = std::min({cap, step, data.size() - at});
                std::memcpy(buf, data.data() + at, n);
                at += n;
                step = step % 13 + 1;
                return long(n);
            },
            [&](const std::uint8_t* p, std::size_t n) {
                stream.insert(stream.end(), p, p + n);
                return true;
            });
        EXPECT_TRUE(ok);
        EXPECT_EQ(deflater.compressedSize(), stream.size());
        EXPECT_TRUE(stream == whole) << "round " << round;
    }
}

TEST(NetDeflate, ReadOrWriteFailureFailsTheStream) {
    Bytes data = Words(200000, 4);
    Deflater deflater;
    std::size_t at = 0;
    bool ok = deflater.compress(
        [&](std::uint8_t* buf, std::size_t cap) {
            if (at >= 100000) return -1L;
            std::size_t n = std::min<std::size_t>(cap, 1000);
            std::memcpy(buf, data.data() + at, n);
            at += n;
            return long(n);
        },
        [](const std::uint8_t*, std::size_t) { return true; });
    EXPECT_FALSE(ok);

    at = 0;
    int writes = 0;
    ok = deflater.compress(
        [&](std::uint8_t* buf, std::size_t cap) {
            std::size_t n = std::min(cap, data.size() - at);
            std::memcpy(buf, data.data() + at, n);
            at += n;
            return long(n);
        },
        [&](const std::uint8_t*, std::size_t) { return ++writes < 2; });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(deflater.error().empty());  // an I/O failure is not a broken invariant
}

TEST(NetCrc32, MatchesTheZipCrc) {
    Bytes data = Random(100003, 11);
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 100003u}) {
        EXPECT_EQ(vz::zip::Crc32(0, data.data(), n), crc32(0, data.data(), uInt(n))) << n;
    }
    EXPECT_EQ(vz::zip::Crc32(0, "123456789", 9), 0xCBF43926u);
    std::uint32_t split = vz::zip::Crc32(vz::zip::Crc32(0, data.data(), 500), data.data() + 500, 1000);
    EXPECT_EQ(split, vz::zip::Crc32(0, data.data(), 1500));
}

}  // namespace
