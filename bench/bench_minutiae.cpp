// Extraction and comparison times of the minutiae exports, and the accuracy harness: on a
// folder of <finger>_<impression> images (MINUTIAE_FOLDER, default the public sample set)
// every template is extracted and every genuine and impostor pair compared; the equal
// error rate and the false non-match rate at a false match rate of 1 % are printed.
// Images smaller than 400 pixels are padded onto a white canvas, as the scanner delivers them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "livescan.h"
#include "scancore/minutiae/tests/fingerprint_folder.h"
#include "scancore/minutiae/tests/synthetic_print.h"

namespace {

struct Sample {
    std::string finger;
    std::vector<unsigned char> bmp;
    std::vector<unsigned char> frame;  // the print on a white 640 x 640 scanner frame
    std::vector<unsigned char> tmpl;
    bool ok = false;
};

// The sample set lies beside the repository: ../shared/data from the project's root.
std::string Folder() {
    const char* env = std::getenv("MINUTIAE_FOLDER");
    if (env && *env) return env;
    const std::string source = __FILE__;
    const std::string root = source.substr(0, source.rfind("/bench/"));
    return root + "/../shared/data/fingerprints/fvc2002-db1b";
}

// The image padded onto 400 x 400 and onto the scanner's frame, and its template.
Sample MakeSample(const vz::fp::testing::FolderImage& image) {
    const auto padded = vz::fp::testing::PadToCanvas(image, 400);
    Sample s;
    s.finger = image.finger;
    s.bmp = vz::fp::testing::MakeBmp(padded.pixels, padded.width, padded.height);
    const auto frame = vz::fp::testing::PadToCanvas(image, 640);
    s.frame = vz::fp::testing::MakeBmp(frame.pixels, frame.width, frame.height);
    s.tmpl.assign(LIVESCAN_TEMPLATE_SIZE, 0);
    s.ok = LIVESCAN_FeatureExtractMem(s.bmp.data(), static_cast<int>(s.bmp.size()), s.tmpl.data()) > 10;
    return s;
}

std::vector<Sample>& Samples() {
    static std::vector<Sample> samples = [] {
        std::vector<Sample> out;
        for (const auto& image : vz::fp::testing::LoadFingerprintFolder(Folder())) out.push_back(MakeSample(image));
        if (out.empty()) {  // no folder: a synthetic print keeps the timings meaningful
            vz::fp::testing::PrintLayout layout;
            layout.base = vz::fp::testing::Base::Loop;
            for (int i = 0; i < 30; ++i) layout.spirals.push_back({50.0 + (i * 97) % 300, 50.0 + (i * 61) % 300, i % 2 ? 1 : -1});
            vz::fp::testing::FolderImage print;
            print.finger = "synthetic";
            print.width = print.height = 400;
            print.pixels = vz::fp::testing::RenderPrint(layout);
            out.assign(2, MakeSample(print));
        }
        return out;
    }();
    return samples;
}

void ExtractEach(benchmark::State& state, std::vector<unsigned char> Sample::*image) {
    auto& samples = Samples();
    std::vector<unsigned char> out(LIVESCAN_TEMPLATE_SIZE);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::vector<unsigned char>& bmp = samples[i++ % samples.size()].*image;
        benchmark::DoNotOptimize(LIVESCAN_FeatureExtractMem(bmp.data(), static_cast<int>(bmp.size()), out.data()));
    }
}
// The print padded onto 400 x 400, the smallest image the export takes.
void BM_ExtractTemplate(benchmark::State& state) { ExtractEach(state, &Sample::bmp); }
BENCHMARK(BM_ExtractTemplate)->Unit(benchmark::kMillisecond);
// The scanner's whole 640 x 640 frame with the print on white around it.
void BM_ExtractTemplate640(benchmark::State& state) { ExtractEach(state, &Sample::frame); }
BENCHMARK(BM_ExtractTemplate640)->Unit(benchmark::kMillisecond);

void BM_CompareTemplates(benchmark::State& state) {
    auto& samples = Samples();
    std::size_t i = 0, j = 1;
    float score = 0;
    for (auto _ : state) {
        LIVESCAN_FeatureMatchMem(samples[i].tmpl.data(), samples[j].tmpl.data(), &score);
        benchmark::DoNotOptimize(score);
        if (++j == samples.size()) { i = (i + 1) % samples.size(); j = (i + 1) % samples.size(); }
    }
}
BENCHMARK(BM_CompareTemplates)->Unit(benchmark::kMicrosecond);

void BM_AccuracyHarness(benchmark::State& state) {
    auto& samples = Samples();
    for (auto _ : state) {
        std::vector<float> genuine, impostor;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t a = 0; a < samples.size(); ++a)
            for (std::size_t b = a + 1; b < samples.size(); ++b) {
                float s = 0;
                LIVESCAN_FeatureMatchMem(samples[a].tmpl.data(), samples[b].tmpl.data(), &s);
                (samples[a].finger == samples[b].finger ? genuine : impostor).push_back(s);
            }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto fnmrAt = [&](float t) {
            return genuine.empty() ? 0.0 : std::count_if(genuine.begin(), genuine.end(), [&](float s) { return s < t; }) / double(genuine.size());
        };
        auto fmrAt = [&](float t) {
            return impostor.empty() ? 0.0 : std::count_if(impostor.begin(), impostor.end(), [&](float s) { return s >= t; }) / double(impostor.size());
        };
        double eer = 1, fnmr1 = 1;
        for (int k = 0; k <= 10001; ++k) {
            const float t = k / 10000.0f;
            eer = std::min(eer, std::max(fnmrAt(t), fmrAt(t)));
            if (fmrAt(t) <= 0.01) fnmr1 = std::min(fnmr1, fnmrAt(t));
        }
        const long failed = std::count_if(samples.begin(), samples.end(), [](const Sample& s) { return !s.ok; });
        state.counters["EER_percent"] = 100 * eer;
        state.counters["FNMR_at_FMR1_percent"] = 100 * fnmr1;
        state.counters["genuine"] = static_cast<double>(genuine.size());
        state.counters["impostor"] = static_cast<double>(impostor.size());
        state.counters["failed_extractions"] = static_cast<double>(failed);
        state.counters["compare_us"] = 1e6 * seconds / std::max<std::size_t>(1, genuine.size() + impostor.size());
        std::printf("%s: %zu images, %ld not extracted, %zu genuine and %zu impostor pairs: EER %.2f %%, FNMR at FMR 1 %% %.2f %%\n",
                    Folder().c_str(), samples.size(), failed, genuine.size(), impostor.size(), 100 * eer, 100 * fnmr1);
    }
}
BENCHMARK(BM_AccuracyHarness)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
