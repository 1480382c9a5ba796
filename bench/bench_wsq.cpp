// WSQ encode and decode of a 500 x 500 print at 0.75 bits per pixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "scancore/wsq/wsq.h"

namespace {

constexpr int kSide = 500;

// The reference print when the shared data is beside the checkout, else a
// synthetic one of the same size.
std::vector<std::uint8_t> print() {
    const auto file = std::filesystem::path(__FILE__).parent_path() / "../../shared/data/wsq/finger.raw";
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> p(std::istreambuf_iterator<char>(in), {});
    if (p.size() == std::size_t(kSide) * kSide) return p;
    p.resize(std::size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double r = std::hypot(x - kSide / 2.0, y - kSide / 2.0);
            p[y * kSide + x] = static_cast<std::uint8_t>(128 + 100 * std::sin(r / 3.0));
        }
    return p;
}

void BM_WsqEncode(benchmark::State& state) {
    const auto pixels = print();
    for (auto _ : state) benchmark::DoNotOptimize(vz::wsq::encode(pixels, kSide, kSide, 500, 0.75));
    state.SetLabel("500x500 at 0.75 bpp");
}
BENCHMARK(BM_WsqEncode)->Unit(benchmark::kMillisecond);

void BM_WsqDecode(benchmark::State& state) {
    const auto file = vz::wsq::encode(print(), kSide, kSide, 500, 0.75).bytes;
    for (auto _ : state) benchmark::DoNotOptimize(vz::wsq::decode(file));
    state.SetLabel("500x500 at 0.75 bpp");
}
BENCHMARK(BM_WsqDecode)->Unit(benchmark::kMillisecond);

}  // namespace
