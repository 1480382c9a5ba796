// Milliseconds per MOSAIC_DoMosaic call at 640 x 640, for each mosaic library.
// Target: under 2 ms, so a roll keeps up with the scanner with room for preview
// and capture.
#include "mosaic/tests/loaded_mosaic.h"
#include "mosaic/tests/roll_generator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace vz::mosaic::testing;

static void DoMosaic640(benchmark::State& state, const std::string& library)
{
    LoadedMosaic lib = LoadedMosaic::open(libraryBeside(library));
    if (!lib.complete) {
        state.SkipWithError(("cannot load " + library).c_str());
        return;
    }
    const MosaicTable& t = lib.table;
    SyntheticPrint print;
    Roll roll = makeRoll(print);
    std::vector<unsigned char> out(roll.frames[0].size());
    t.Init();
    t.Start(out.data(), print.width(), print.height());
    std::size_t k = 0;
    for (auto _ : state) {
        if (k == roll.frames.size()) {
            state.PauseTiming();
            t.Start(out.data(), print.width(), print.height());
            k = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(t.DoMosaic(roll.frames[k++].data(), print.width(), print.height()));
    }
    t.Stop();
    t.Close();
}

BENCHMARK_CAPTURE(DoMosaic640, rollcam, std::string("rollcam"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DoMosaic640, rollmix, std::string("rollmix"))->Unit(benchmark::kMillisecond);
