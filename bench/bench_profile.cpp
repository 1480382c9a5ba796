// Reading a GBK ini file of 1000 keys, the size of a busy station's files.
#include "platform/profile.h"
#include "platform/text.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kKeys = 1000;

std::string keyName(int i) { return "档案" + std::to_string(i) + "_Key"; }

// Ten sections of 100 keys, Chinese names and values, CRLF, GBK on disk.
const std::filesystem::path& iniFile() {
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-profile-XXXXXX").string();
        std::filesystem::path folder = ::mkdtemp(pattern.data());
        std::filesystem::path path = folder / "参数.ini";
        std::string utf8;
        for (int i = 0; i < kKeys; ++i) {
            if (i % 100 == 0)
                utf8 += "[配置" + std::to_string(i / 100) + "]\r\n";
            utf8 += keyName(i) + "=张三 D:\\data\\记录" + std::to_string(i) + "\r\n";
        }
        std::ofstream(path, std::ios::binary) << vz::utf8ToGbk(utf8);
        std::atexit([] { std::filesystem::remove_all(iniFile().parent_path()); });
        return path;
    }();
    return file;
}

std::string sectionOf(int i) { return "配置" + std::to_string(i / 100); }

// Load once, then read every key: how a dialog reads its settings.
void BM_LoadAndReadAllKeys(benchmark::State& state) {
    for (auto _ : state) {
        vz::Profile p = vz::Profile::load(iniFile());
        for (int i = 0; i < kKeys; ++i)
            benchmark::DoNotOptimize(p.value(sectionOf(i), keyName(i), "", 260));
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_LoadAndReadAllKeys)->Unit(benchmark::kMillisecond);

// One profile-string call for the last key: file read, parse and look-up.
void BM_ProfileStringLastKey(benchmark::State& state) {
    const std::string section = sectionOf(kKeys - 1), key = keyName(kKeys - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(vz::profileString(iniFile(), section, key, "127.0.0.1", 260));
}
BENCHMARK(BM_ProfileStringLastKey)->Unit(benchmark::kMicrosecond);

// Every key through its own profile-string call, as ported code does.
void BM_ProfileStringEveryKey(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < kKeys; ++i)
            benchmark::DoNotOptimize(vz::profileString(iniFile(), sectionOf(i), keyName(i), "", 260));
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ProfileStringEveryKey)->Unit(benchmark::kMillisecond);

// One atomic write into the same file.
void BM_WriteOneKey(benchmark::State& state) {
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vz::writeProfileString(iniFile(), "配置5", keyName(550), std::to_string(n++)));
}
BENCHMARK(BM_WriteOneKey)->Unit(benchmark::kMicrosecond);

} // namespace
