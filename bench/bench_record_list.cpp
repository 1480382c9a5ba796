// Loading a record root of 10,000 record folders, each with its person file,
// into the main window's record list.
#include "app/core/main_controller.h"
#include "app/core/person_file.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vz::app;

namespace {

struct RecordRoot {
    fs::path base;
    RecordRoot()
    {
        std::string pattern = (fs::temp_directory_path() / "vidazo-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        base = pattern;
        fs::create_directories(base / "program");
        fs::create_directories(base / "work");
        const fs::path prefix = base / "records" / "默认";
        for (int i = 0; i < 10000; ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "2024%02d%02d%04d", 1 + i / 2800, 1 + (i / 100) % 28, i % 100 + 1);
            const fs::path folder = prefix / (std::string(number) + " 学生" + std::to_string(i));
            fs::create_directories(folder);
            PersonRecord person;
            person[PersonKey::Name] = "学生 " + std::to_string(i);
            person[PersonKey::Sex] = i % 2 ? "男" : "女";
            person[PersonKey::Address] = "北京市海淀区";
            writePersonFile(folder / kPersonFileName, person);
            if (i % 3 == 0)
                std::fclose(std::fopen((folder / "up.ed").c_str(), "wb"));
        }
    }
    ~RecordRoot() { fs::remove_all(base); }
};

void BM_LoadRecordList(benchmark::State& state)
{
    static RecordRoot root;
    vz::testing::RecordingUiServices ui;
    AppSettings settings;
    settings.setProgramFolder(root.base / "program");
    vz::writeProfileString(settings.settingsFile, "配置", "档案目录", (root.base / "records").string());
    MainController controller(settings, root.base / "work");
    for (auto _ : state) {
        controller.loadRecordList();
        benchmark::DoNotOptimize(controller.model().rowCount());
    }
    state.counters["records"] = controller.model().rowCount();
}
BENCHMARK(BM_LoadRecordList)->Unit(benchmark::kMillisecond);

} // namespace
