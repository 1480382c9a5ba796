// Fuzz target for the decoder. Built with libFuzzer where the compiler has
// it; otherwise a small driver below mutates seed files for a bounded time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scancore/wsq/wsq.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vz::wsq::Decoded d = vz::wsq::decode({data, size});
    if (d.ok() && d.image.pixels.size() != std::size_t(d.image.width) * d.image.height) std::abort();
    return 0;
}

#ifndef WSQ_LIBFUZZER
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Usage: wsq_fuzz_decoder [-max_total_time=SECONDS] [FILE|DIR]...
int main(int argc, char** argv) {
    using Bytes = std::vector<std::uint8_t>;
    int seconds = 10;
    std::vector<Bytes> seeds;
    auto add = [&](const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-max_total_time=", 0) == 0) { seconds = std::atoi(a.c_str() + 16); continue; }
        if (a[0] == '-') continue;
        if (std::filesystem::is_directory(a)) {
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.path().extension() == ".wsq") add(e.path());
        } else if (std::filesystem::exists(a)) {
            add(a);
        }
    }
    {   // a seed of our own, so the run means something without the data folder
        Bytes img(96 * 80);
        for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>((i * 37) ^ (i / 96 * 11));
        seeds.push_back(vz::wsq::encode(img, 96, 80, 500, 1.5).bytes);
    }
    for (const Bytes& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
    std::mt19937 rng(1);
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < stop) {
        Bytes b = seeds[rng() % seeds.size()];
        const int edits = 1 + rng() % 8;
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const std::size_t at = rng() % b.size();
            switch (rng() % 5) {
            case 0: b[at] ^= static_cast<std::uint8_t>(1 + rng() % 255); break;
            case 1: b[at] = 0xFF; break;
            case 2: b.resize(at); break;
            case 3: b.insert(b.begin() + at, static_cast<std::uint8_t>(rng())); break;
            case 4: b.erase(b.begin() + at); break;
            }
        }
        LLVMFuzzerTestOneInput(b.data(), b.size());
        ++runs;
    }
    std::printf("%ld inputs in %d s\n", runs, seconds);
    return 0;
}
#endif
