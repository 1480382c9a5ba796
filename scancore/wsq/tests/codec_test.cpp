#include <gtest/gtest.h>

#include <random>

#include "scancore/wsq/codec.h"
#include "scancore/wsq/wsq.h"
#include "wsq_test_support.h"

namespace vz::wsq {
namespace {

using wsqtest::Bytes;
using wsqtest::dataDir;
using wsqtest::readFile;

constexpr int kSide = 500;
constexpr std::size_t kReferenceSize = 22036;  // the reference encoder's file at 0.75 bpp

// A synthetic print: ridges whose direction and spacing vary, on a pale margin.
Bytes syntheticPrint(int w, int h) {
    Bytes p(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double ridge = std::sin(r / 3.0 + std::atan2(dy, dx));
            const double inside = r < 0.45 * std::min(w, h) ? 1.0 : 0.0;
            const double v = 200 - inside * (60 + 60 * ridge) + noise(rng);
            p[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    return p;
}

TEST(WsqReference, DecodesReferenceFileLikeTheReferenceDecoder) {
    WSQ_REQUIRE_DATA();
    const Decoded d = decode(readFile(dataDir() / "finger.wsq"));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.image.width, kSide);
    EXPECT_EQ(d.image.height, kSide);
    EXPECT_EQ(d.image.ppi, 500);
    EXPECT_LE(wsqtest::maxDifference(d.image.pixels, readFile(dataDir() / "finger_nist.raw")), 1);
    EXPECT_NEAR(wsqtest::psnr(d.image.pixels, readFile(dataDir() / "finger.raw")), 28.85, 0.1);
}

TEST(WsqReference, EveryReferenceFileDecodes) {
    WSQ_REQUIRE_DATA();
    struct Case {
        const char* file;
        int width, height, ppi;
    };
    const Case cases[] = {
        {"finger.wsq", 500, 500, 500},          {"finger_cwsq_nist.wsq", 500, 500, 500},
        {"a011p_02.wsq", 320, 528, 500},        {"a011r_02.wsq", 568, 600, -1},
        {"s0024301.wsq", 832, 768, 500},        {"s0024302.wsq", 832, 768, 500},
        {"third_party_encoder.wsq", 545, 622, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = readFile(dataDir() / c.file);
        const Decoded d = decode(file);
        ASSERT_TRUE(d.ok()) << d.error;
        EXPECT_EQ(d.image.width, c.width);
        EXPECT_EQ(d.image.height, c.height);
        EXPECT_EQ(d.image.ppi, c.ppi);
        ASSERT_EQ(d.image.pixels.size(), std::size_t(c.width) * c.height);
        // Our own encoding of the decoded print at its own rate must look alike.
        const double rate = 8.0 * file.size() / d.image.pixels.size();
        const Encoded again = encode(d.image.pixels, c.width, c.height, 500, rate);
        ASSERT_TRUE(again.ok()) << again.error;
        const Decoded back = decode(again.bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_GT(wsqtest::psnr(back.image.pixels, d.image.pixels), 30.0);
    }
}

TEST(WsqReference, EncodesLikeTheReferenceEncoder) {
    WSQ_REQUIRE_DATA();
    const Bytes raw = readFile(dataDir() / "finger.raw");
    ASSERT_EQ(raw.size(), std::size_t(kSide) * kSide);
    const Encoded e = encode(raw, kSide, kSide, 500, 0.75);
    ASSERT_TRUE(e.ok()) << e.error;
    EXPECT_NEAR(double(e.bytes.size()), double(kReferenceSize), 0.05 * kReferenceSize);
    const Decoded d = decode(e.bytes);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_GE(wsqtest::psnr(d.image.pixels, raw), 28.6);
    EXPECT_EQ(d.image.ppi, 500);

    // Same segments in the same order as the reference file, same frame header
    // but for the stored mean's last digit.
    const auto ours = wsqtest::split(e.bytes), theirs = wsqtest::split(readFile(dataDir() / "finger.wsq"));
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].marker, theirs[i].marker) << "segment " << i;
        if (ours[i].marker == 0xFFA2) {
            const Bytes& a = ours[i].body;
            const Bytes& b = theirs[i].body;
            ASSERT_EQ(a.size(), b.size());
            EXPECT_TRUE(std::equal(a.begin(), a.begin() + 7, b.begin()));  // levels, size, mean exponent
            EXPECT_NEAR(a[7] << 8 | a[8], b[7] << 8 | b[8], 1);           // mean, 2 decimals
            EXPECT_TRUE(std::equal(a.begin() + 9, a.end(), b.begin() + 9)); // scale and the rest
        }
    }
}

TEST(WsqReference, EveryFileInTheReferenceFolderDecodes) {
    WSQ_REQUIRE_DATA();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir())) {
        if (entry.path().extension() != ".wsq") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Decoded d = decode(readFile(entry.path()));
        EXPECT_TRUE(d.ok()) << d.error;
        EXPECT_EQ(d.image.pixels.size(), std::size_t(d.image.width) * d.image.height);
        ++files;
    }
    EXPECT_GE(files, 7);
}

TEST(WsqReference, BinWidthsMatchTheReferenceEncoder) {
    // Same subband numbering, variances and bit allocation: the quantization
    // tables agree to the last stored digit or so.
    WSQ_REQUIRE_DATA();
    const Encoded e = encode(readFile(dataDir() / "finger.raw"), kSide, kSide, 500, 0.75);
    ASSERT_TRUE(e.ok()) << e.error;
    auto table = [](const Bytes& f) {
        for (const auto& p : wsqtest::split(f))
            if (p.marker == 0xFFA5) return p.body;
        return Bytes{};
    };
    const Bytes ours = table(e.bytes), theirs = table(readFile(dataDir() / "finger.wsq"));
    ASSERT_EQ(ours.size(), 387u);
    ASSERT_EQ(theirs.size(), 387u);
    auto value = [](const Bytes& t, std::size_t at) { return (t[at + 1] << 8 | t[at + 2]) / std::pow(10.0, t[at]); };
    for (std::size_t at = 0; at < ours.size(); at += 3) {
        const double a = value(ours, at), b = value(theirs, at);
        EXPECT_NEAR(a, b, 1e-4 * b + 1e-9) << "entry " << at / 3;
    }
}

TEST(WsqCodec, RoundTripKeepsSizeResolutionAndComment) {
    const int w = 301, h = 257;  // odd sizes everywhere down the tree
    const Bytes img = syntheticPrint(w, h);
    const Encoded e = encode(img, w, h, 1000, 1.5, "operator 7");
    ASSERT_TRUE(e.ok()) << e.error;
    const std::string text(e.bytes.begin(), e.bytes.end());
    EXPECT_NE(text.find("operator 7"), std::string::npos);
    EXPECT_NE(text.find("PPI 1000"), std::string::npos);
    const Decoded d = decode(e.bytes);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.image.width, w);
    EXPECT_EQ(d.image.height, h);
    EXPECT_EQ(d.image.ppi, 1000);
    EXPECT_GT(wsqtest::psnr(d.image.pixels, img), 30.0);
}

TEST(WsqCodec, HigherBitRateGivesLargerAndCloserFiles) {
    const Bytes img = syntheticPrint(256, 256);
    std::size_t lastSize = 0;
    double lastPsnr = 0;
    for (double rate : {0.4, 0.75, 1.5, 3.0}) {
        SCOPED_TRACE(rate);
        const Encoded e = encode(img, 256, 256, 500, rate);
        ASSERT_TRUE(e.ok()) << e.error;
        const Decoded d = decode(e.bytes);
        ASSERT_TRUE(d.ok()) << d.error;
        const double q = wsqtest::psnr(d.image.pixels, img);
        EXPECT_GT(e.bytes.size(), lastSize);
        EXPECT_GT(q, lastPsnr);
        // The rate is met to within a quarter, headers included.
        EXPECT_NEAR(8.0 * e.bytes.size() / (256 * 256), rate, 0.25 * rate + 0.05);
        lastSize = e.bytes.size();
        lastPsnr = q;
    }
}

// Past a few bits per pixel the finest bins would be too narrow for the
// largest coefficients to have a code: the quality must level off, not fall.
TEST(WsqCodec, QualityNeverFallsUpToTheHighestRate) {
    std::vector<std::pair<std::string, Bytes>> images = {{"synthetic", syntheticPrint(kSide, kSide)}};
    if (std::filesystem::exists(dataDir() / "finger.raw")) images.emplace_back("print", readFile(dataDir() / "finger.raw"));
    for (const auto& [what, img] : images) {
        double lastPsnr = 0;
        for (double rate : {2.0, 4.0, 5.0, 6.0, 7.0, 7.5, kMaxBitRate}) {
            SCOPED_TRACE(testing::Message() << what << " at " << rate);
            const Encoded e = encode(img, kSide, kSide, 500, rate);
            ASSERT_TRUE(e.ok()) << e.error;
            const Decoded d = decode(e.bytes);
            ASSERT_TRUE(d.ok()) << d.error;
            const double q = wsqtest::psnr(d.image.pixels, img);
            EXPECT_GE(q, lastPsnr - 0.05);
            lastPsnr = q;
        }
        EXPECT_GT(lastPsnr, 35.0) << what;
    }
}

TEST(WsqCodec, SmallAndFlatImagesRoundTrip) {
    struct Case {
        int w, h;
        bool flat;
    };
    for (const Case c : {Case{4, 4, false}, Case{1, 1, false}, Case{7, 3, false}, Case{40, 33, false},
                         Case{64, 64, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.flat ? " flat" : ""));
        Bytes img = c.flat ? Bytes(c.w * c.h, 137) : syntheticPrint(c.w, c.h);
        const Encoded e = encode(img, c.w, c.h, 500, 2.0);
        ASSERT_TRUE(e.ok()) << e.error;
        const Decoded d = decode(e.bytes);
        ASSERT_TRUE(d.ok()) << d.error;
        ASSERT_EQ(d.image.pixels.size(), img.size());
        if (c.flat) {
            EXPECT_LE(wsqtest::maxDifference(d.image.pixels, img), 1);
        }
    }
}

TEST(WsqCodec, RefusesBadEncoderArguments) {
    const Bytes img(100 * 100, 128);
    struct Case {
        const char* what;
        std::size_t pixels;
        int w, h;
        double rate;
    };
    const Case cases[] = {
        {"zero width", img.size(), 0, 100, 0.75},     {"negative height", img.size(), 100, -1, 0.75},
        {"too few pixels", img.size() - 1, 100, 100, 0.75}, {"zero rate", img.size(), 100, 100, 0},
        {"NaN rate", img.size(), 100, 100, std::nan("")},   {"side too large", img.size(), 70000, 1, 0.75},
        {"rate above the raw pixels", img.size(), 100, 100, 8.01},
        {"infinite rate", img.size(), 100, 100, HUGE_VAL},
    };
    for (const Case& c : cases) {
        const Encoded e = encode(std::span(img).first(c.pixels), c.w, c.h, 500, c.rate);
        EXPECT_FALSE(e.ok()) << c.what;
        EXPECT_TRUE(e.bytes.empty()) << c.what;
    }
}

// Files other encoders may write differently from ours: each variant must
// decode to exactly the same pixels.
TEST(WsqCodec, AcceptsOtherEncodersLayouts) {
    const int w = 200, h = 180;
    const Bytes img = syntheticPrint(w, h);
    const Encoded plain = encode(img, w, h, 500, 1.0);
    ASSERT_TRUE(plain.ok()) << plain.error;
    const Decoded expected = decode(plain.bytes);
    ASSERT_TRUE(expected.ok()) << expected.error;
    const auto segments = wsqtest::split(plain.bytes);

    auto firstOf = [&](unsigned marker, int skip = 0) {
        for (std::size_t i = 0; i < segments.size(); ++i)
            if (segments[i].marker == marker && skip-- == 0) return i;
        return segments.size();
    };
    const std::size_t dht0 = firstOf(0xFFA6), dht1 = firstOf(0xFFA6, 1);
    ASSERT_LT(dht1, segments.size());

    struct Variant {
        const char* what;
        Bytes file;
    };
    std::vector<Variant> variants;
    {   // both Huffman tables in one segment before the first block
        auto p = segments;
        p[dht0].body.insert(p[dht0].body.end(), p[dht1].body.begin(), p[dht1].body.end());
        p.erase(p.begin() + dht1);
        variants.push_back({"one table segment", wsqtest::join(p)});
    }
    {   // tables under other numbers, each block naming its own
        auto p = segments;
        p[dht0].body[0] = 5;
        p[dht1].body[0] = 2;
        int block = 0;
        for (auto& q : p)
            if (q.marker == 0xFFA3) q.body[0] = block++ == 0 ? 5 : 2;
        variants.push_back({"table numbers 5 and 2", wsqtest::join(p)});
    }
    {   // comments between every segment, and a restart-interval segment
        std::vector<wsqtest::Segment> p;
        for (const auto& q : segments) {
            p.push_back({0xFFA8, Bytes{'x', 'y'}, {}});
            p.push_back(q);
        }
        p.insert(p.begin() + 1, {0xFFA7, Bytes{0, 0}, {}});
        variants.push_back({"comments everywhere", wsqtest::join(p)});
    }
    for (unsigned every : {1u, 7u, 64u}) {
        const Encoded r = detail::encodeWithRestarts(img, w, h, 500, 1.0, {}, every);
        ASSERT_TRUE(r.ok()) << r.error;
        int restarts = 0;
        for (std::size_t i = 0; i + 1 < r.bytes.size(); ++i)
            restarts += r.bytes[i] == 0xFF && r.bytes[i + 1] >= 0xB0 && r.bytes[i + 1] <= 0xB7;
        ASSERT_GT(restarts, 2);
        variants.push_back({"restart markers", r.bytes});
    }
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        const Decoded d = decode(v.file);
        ASSERT_TRUE(d.ok()) << d.error;
        EXPECT_EQ(d.image.pixels, expected.image.pixels);
    }
}

}  // namespace
}  // namespace vz::wsq
