// Helpers shared by the WSQ tests: reference files, image comparison, and
// taking a file apart into its segments and putting it back together.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wsqtest {

using Bytes = std::vector<std::uint8_t>;

inline std::filesystem::path dataDir() { return WSQ_DATA_DIR; }

inline Bytes readFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Skips the calling test when the reference data is not installed.
#define WSQ_REQUIRE_DATA()                                                          \
    do {                                                                            \
        if (!std::filesystem::exists(wsqtest::dataDir() / "finger.raw"))            \
            GTEST_SKIP() << "reference data not found at " << wsqtest::dataDir();   \
    } while (0)

inline double psnr(const Bytes& a, const Bytes& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / a.size()));
}

inline int maxDifference(const Bytes& a, const Bytes& b) {
    int m = 0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
}

// A file as a list of segments: each marker with its segment, a block header
// carrying its coded data along.
struct Segment {
    unsigned marker;
    Bytes body;   // the segment without marker and length
    Bytes coded;  // coded data after a block header
};

inline std::vector<Segment> split(const Bytes& f) {
    std::vector<Segment> out;
    std::size_t i = 2;  // after the start-of-image marker
    while (i + 1 < f.size()) {
        const unsigned m = f[i] << 8 | f[i + 1];
        i += 2;
        if (m == 0xFFA1) break;
        const std::size_t len = f[i] << 8 | f[i + 1];
        Segment p{m, Bytes(f.begin() + i + 2, f.begin() + i + len), {}};
        i += len;
        if (m == 0xFFA3) {
            std::size_t j = i;
            while (j + 1 < f.size() && !(f[j] == 0xFF && f[j + 1] != 0 && (f[j + 1] < 0xB0 || f[j + 1] > 0xB7))) ++j;
            p.coded.assign(f.begin() + i, f.begin() + j);
            i = j;
        }
        out.push_back(std::move(p));
    }
    return out;
}

inline Bytes join(const std::vector<Segment>& segments) {
    Bytes f = {0xFF, 0xA0};
    for (const Segment& p : segments) {
        const std::size_t len = p.body.size() + 2;
        f.insert(f.end(), {std::uint8_t(p.marker >> 8), std::uint8_t(p.marker),
                           std::uint8_t(len >> 8), std::uint8_t(len)});
        f.insert(f.end(), p.body.begin(), p.body.end());
        f.insert(f.end(), p.coded.begin(), p.coded.end());
    }
    f.insert(f.end(), {0xFF, 0xA1});
    return f;
}

}  // namespace wsqtest
