// Fuzz target for the two exports, LIVESCAN_FeatureExtractMem and LIVESCAN_FeatureMatchMem.
// Random bytes are refused at the first check, so most inputs are edits of real material:
// synthetic prints whose geometry the input chooses, prints with patches of input pixels,
// and valid templates with input bytes written into them. Built with libFuzzer where the
// compiler has it; otherwise the small driver below feeds random inputs for a bounded time.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "livescan.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace {

using vz::fp::testing::Base;
using vz::fp::testing::MakeBmp;
using vz::fp::testing::PrintLayout;
using vz::fp::testing::RenderPrint;

constexpr int kSide = 400;
constexpr std::size_t kTemplate = 1024;

// Reads the input front to back; past its end every read is 0.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    int upTo(int n) { return byte() % (n + 1); }
};

PrintLayout loopPrint(double rotation, double dx) {
    PrintLayout p;
    p.base = Base::Loop;
    p.period = 9;
    p.spirals = {{140, 150, 1}, {260, 170, -1}, {180, 280, 1}, {250, 260, -1}, {120, 230, 1}};
    p.maskRadiusX = 170;
    p.maskRadiusY = 190;
    p.rotation = rotation;
    p.dx = dx;
    p.noise = 12;
    return p;
}

// Templates of two renderings of one print, for edits and as the other side of a match.
struct Seeds {
    std::vector<std::uint8_t> print = RenderPrint(loopPrint(0, 0));
    unsigned char first[kTemplate] = {}, second[kTemplate] = {};
    Seeds() {
        std::vector<std::uint8_t> bmp = MakeBmp(print, kSide, kSide);
        if (LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), first) <= 10) std::abort();
        bmp = MakeBmp(RenderPrint(loopPrint(12, 8)), kSide, kSide);
        if (LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), second) <= 10) std::abort();
    }
};

const Seeds& seeds() {
    static const Seeds s;
    return s;
}

void checkScore(const unsigned char* a, const unsigned char* b) {
    float s = -1;
    if (LIVESCAN_FeatureMatchMem(a, b, &s) != 1 || s < 0.0f || s > 1.0f) std::abort();
}

// Extracts a template from a bitmap file and, when there is one, matches it against
// itself and against a real one.
void extractAndMatch(std::vector<unsigned char>& bmp) {
    unsigned char out[kTemplate];
    const int q = LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), out);
    if (q > 100 || q < -1) std::abort();
    if (q > 10) {
        checkScore(out, out);
        checkScore(out, seeds().first);
    }
}

// Input bytes written over a valid template at offsets the input chooses, then matched
// both ways round against a valid one and against itself.
void editedTemplates(Input in) {
    unsigned char edited[kTemplate];
    std::memcpy(edited, seeds().first, kTemplate);
    while (in.size >= 3) {
        const std::size_t low = in.byte(), high = in.byte();
        const std::size_t at = (low | high << 8) % kTemplate;
        edited[at] = in.byte();
    }
    checkScore(edited, seeds().second);
    checkScore(seeds().second, edited);
    checkScore(edited, edited);
}

// An older short-array template (words: count, two values, a spare word, then x, y,
// angle and grade per minutia) with minutiae from the input, mostly in range.
void legacyTemplates(Input in) {
    unsigned char legacy[kTemplate] = {};
    auto word = [&](int index, int value) {
        legacy[2 * index] = static_cast<unsigned char>(value);
        legacy[2 * index + 1] = static_cast<unsigned char>(value >> 8);
    };
    const int count = 1 + in.upTo(149);  // a legacy template holds at most 127 minutiae
    word(0, count);
    word(1, in.upTo(255));
    word(2, in.upTo(255));
    for (int k = 0; k < std::min(count, 127); ++k) {
        const bool wild = in.upTo(31) == 0;
        word(4 + 4 * k, wild ? in.byte() << 8 | in.byte() : in.upTo(255) * 399 / 255);
        word(5 + 4 * k, in.upTo(255) * 399 / 255);
        word(6 + 4 * k, in.upTo(255) * 360 / 255 - 180);
        word(7 + 4 * k, 1 + in.upTo(7));
    }
    checkScore(legacy, legacy);
    checkScore(legacy, seeds().first);
    checkScore(seeds().first, legacy);
}

// Two raw 1024-byte templates from the input (zero-padded), both ways round.
void rawTemplates(Input in) {
    unsigned char a[kTemplate] = {}, b[kTemplate] = {};
    for (auto& c : a) c = in.byte();
    for (auto& c : b) c = in.byte();
    checkScore(a, b);
    checkScore(b, a);
}

// A print whose pattern, ridge period, minutiae and placement the input chooses.
void chosenPrint(Input in) {
    PrintLayout p;
    p.base = static_cast<Base>(in.upTo(3));
    p.period = 5 + in.upTo(10);
    p.angle = in.upTo(179);
    p.cx = 100 + in.upTo(200);
    p.cy = 100 + in.upTo(200);
    p.opening = in.upTo(255) * 360.0 / 256;
    p.ridgeShare = 0.3 + in.upTo(40) / 100.0;
    p.maskRadiusX = in.upTo(220);
    p.maskRadiusY = in.upTo(220);
    p.rotation = in.upTo(255) * 360.0 / 256;
    p.dx = in.upTo(80) - 40;
    p.dy = in.upTo(80) - 40;
    p.noise = in.upTo(60);
    p.seed = in.byte();
    for (int n = in.upTo(40); n > 0; --n)
        p.spirals.push_back({double(in.upTo(255) + 72), double(in.upTo(255) + 72), in.byte() & 1 ? 1 : -1});
    const int width = kSide + 8 * in.upTo(10), height = kSide + 8 * in.upTo(10);
    p.width = width;
    p.height = height;
    std::vector<unsigned char> bmp = MakeBmp(RenderPrint(p), width, height);
    extractAndMatch(bmp);
}

// The real print with rectangles of input pixels laid over it.
void patchedPrint(Input in) {
    std::vector<std::uint8_t> pixels = seeds().print;
    while (in.size > 4) {
        const int x = in.upTo(255) * kSide / 256, y = in.upTo(255) * kSide / 256;
        const int w = 1 + in.upTo(63), h = 1 + in.upTo(63);
        for (int r = y; r < std::min(y + h, kSide); ++r)
            for (int c = x; c < std::min(x + w, kSide); ++c) pixels[r * kSide + c] = in.byte();
    }
    std::vector<unsigned char> bmp = MakeBmp(pixels, kSide, kSide);
    extractAndMatch(bmp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Input in{data + 1, size - 1};
    switch (data[0] % 6) {
    case 0: editedTemplates(in); break;
    case 1: rawTemplates(in); break;
    case 2: chosenPrint(in); break;
    case 3: patchedPrint(in); break;
    case 4: legacyTemplates(in); break;
    default: {
        // The raw bytes as a bitmap file, header and all.
        std::vector<unsigned char> copy(in.data, in.data + in.size);
        extractAndMatch(copy);
    }
    }
    return 0;
}

#ifndef MINUTIAE_LIBFUZZER
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

// Usage: minutiae_fuzz_feature [-max_total_time=SECONDS]
int main(int argc, char** argv) {
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-max_total_time=", 0) == 0) seconds = std::atoi(a.c_str() + 16);
    }
    std::mt19937 rng(12345);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long runs = 0;
    std::vector<std::uint8_t> input;
    while (std::chrono::steady_clock::now() < end) {
        input.resize(1 + rng() % 2100);
        for (auto& b : input) b = static_cast<std::uint8_t>(rng());
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("%ld inputs in %d s\n", runs, seconds);
    return 0;
}
#endif
