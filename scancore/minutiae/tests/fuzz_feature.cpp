// Fuzz target for the two exports: random templates into LIVESCAN_FeatureMatchMem and
// random bitmaps into LIVESCAN_FeatureExtractMem. Built with libFuzzer where the compiler
// has it; otherwise the small driver below feeds random and mutated inputs for a bounded time.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "livescan.h"

namespace {

// A bitmap header of the given size in front of the fuzz bytes, tiled as pixels.
std::vector<unsigned char> Bitmap(const std::uint8_t* data, std::size_t size, int width, int height) {
    std::vector<unsigned char> bmp(1078 + static_cast<std::size_t>(width) * height, 255);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[18] = width & 0xFF;
    bmp[19] = (width >> 8) & 0xFF;
    bmp[22] = height & 0xFF;
    bmp[23] = (height >> 8) & 0xFF;
    bmp[28] = 8;
    for (std::size_t i = 1078, k = 0; i < bmp.size() && size; ++i, ++k) bmp[i] = data[k % size];
    return bmp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 4;
    ++data;
    --size;
    unsigned char out[1024];
    if (mode == 0) {
        // Two templates (zero-padded to 1024 bytes each), both ways round.
        unsigned char a[1024] = {}, b[1024] = {};
        std::memcpy(a, data, size < 1024 ? size : 1024);
        if (size > 1024) std::memcpy(b, data + 1024, size - 1024 < 1024 ? size - 1024 : 1024);
        else std::memcpy(b, a, 1024);
        float s = -1;
        if (LIVESCAN_FeatureMatchMem(a, b, &s) != 1 || s < 0.0f || s > 1.0f) std::abort();
        if (LIVESCAN_FeatureMatchMem(b, a, &s) != 1 || s < 0.0f || s > 1.0f) std::abort();
    } else if (mode == 1) {
        // The raw bytes as a bitmap file, header and all.
        std::vector<unsigned char> copy(data, data + size);
        const int q = LIVESCAN_FeatureExtractMem(copy.data(), static_cast<int>(copy.size()), out);
        if (q > 100 || q < -1) std::abort();
    } else {
        // A well-formed header over fuzz pixels, so that the whole pipeline runs.
        const int side = mode == 2 ? 400 : 480;
        std::vector<unsigned char> bmp = Bitmap(data, size, side, side - 16 * (size % 3));
        const int q = LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), out);
        if (q > 100 || q < -1) std::abort();
        if (q > 10) {
            float s = -1;
            if (LIVESCAN_FeatureMatchMem(out, out, &s) != 1 || s < 0.0f || s > 1.0f) std::abort();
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
        const std::size_t size = 1 + rng() % 2100;
        input.resize(size);
        for (auto& b : input) b = static_cast<std::uint8_t>(rng());
        // Steer a share of the inputs towards plausible headers and templates.
        if (size > 40 && rng() % 2) {
            input[1] = 'B';
            input[2] = 'M';
            input[29] = 8;
        }
        if (size > 12 && input[0] % 4 == 0 && rng() % 2) {
            input[1] = 0x02;
            input[3] = '@';
            input[4] = 8;
            input[5] = 0x01; input[6] = 0x90; input[7] = 0x01; input[8] = 0x90;
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
    }
    std::printf("%ld inputs in %d s\n", runs, seconds);
    return 0;
}
#endif
