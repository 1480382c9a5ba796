// Frames per second through scancore's whole per-frame path: a grab from the simulated
// scanner, distortion correction (672 x 672 sensor frames) or none (640 x 640), shading,
// the finger-area filter and the mark. Run it on one core: taskset -c 0 bench_scancore_frames.
#include "livescan.h"
#include "scancore/sim/scansim.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A finger-like picture: ridges of 9 pixels inside an ellipse on a light glass.
std::vector<std::uint8_t> fingerPicture() {
    const int side = scansim::kSensorSide;
    std::vector<std::uint8_t> p(side * side, 238);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = (x - side / 2) / 180.0, dy = (y - side / 2) / 240.0;
            if (dx * dx + dy * dy < 1.0)
                p[y * side + x] = static_cast<std::uint8_t>(120 + 80 * std::sin((x + 0.3 * y) * 2 * M_PI / 9));
        }
    return p;
}

void framePath(benchmark::State& state, bool calibrated) {
    setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
    LIVESCAN_Close();
    scansim::reset();
    scansim::setFrameIntervalMs(1);  // a scanner waits between frames; 1000 a second is plenty
    auto picture = fingerPicture();
    scansim::setPicture(picture.data(), scansim::kSensorSide, scansim::kSensorSide);
    if (calibrated)
        scansim::installShiftCalibration(13, 7);
    if (LIVESCAN_Init() != 1 || LIVESCAN_BeginCapture(0) != 1) {
        state.SkipWithError("the simulated scanner did not open");
        return;
    }
    ZEVA_AutoAdjust(0, 0);
    std::vector<unsigned char> image(640 * 640);
    for (auto _ : state) {
        if (LIVESCAN_GetFPRawData(0, image.data()) != 1) {
            state.SkipWithError("grab failed");
            break;
        }
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames
    LIVESCAN_Close();
}

void BM_FramePath640(benchmark::State& state) { framePath(state, false); }
void BM_FramePath672Corrected(benchmark::State& state) { framePath(state, true); }

} // namespace

BENCHMARK(BM_FramePath640)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePath672Corrected)->Unit(benchmark::kMillisecond)->UseRealTime();
