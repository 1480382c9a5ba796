// rollmix and the outside engine: a scripted engine installed beside a copy of
// rollmix under the engine's file name takes the calls; a stale or incomplete
// one is refused and rollmix's own engine answers.
#include "mosaic/rollmix/rollext.h"
#include "mosaic/tests/loaded_mosaic.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace vz::mosaic::testing;
namespace fs = std::filesystem;

namespace {

// A folder holding a copy of rollmix and, under the engine's name, one fake.
struct Installation {
    fs::path folder;
    LoadedMosaic rollmix;

    explicit Installation(const std::string& fake)
    {
        folder = fs::temp_directory_path() /
                 ("rollmix-engine-" + fake + "-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(libraryBeside("rollmix"), folder / "librollmix.so");
        if (!fake.empty())
            fs::copy_file(vz::programFolder() / ("fake_rollext_" + fake + ".so"),
                          folder / vz::rollmix::kEngineFileName);
        rollmix = LoadedMosaic::open(folder / "librollmix.so");
    }
    ~Installation() { fs::remove_all(folder); }

    const MosaicTable& t() const { return rollmix.table; }
    int enginePath(std::string* path, int* state) const
    {
        auto f = rollmix.module.function<int (*)(char*, int, int*)>("GetEngineModulePath");
        char buffer[512] = {};
        const int n = f(buffer, sizeof buffer, state);
        *path = buffer;
        return n;
    }
};

// The fake engine rollmix loaded (the same file, so the same library).
vz::Module engineOf(const Installation& i)
{
    return vz::Module::open((i.folder / vz::rollmix::kEngineFileName).string());
}

} // namespace

TEST(RollmixEngineBinding, AcceptedEngineTakesEveryForwardedCall)
{
    Installation install("ok");
    ASSERT_TRUE(install.rollmix.complete) << install.rollmix.module.error();
    vz::Module engine = engineOf(install);
    ASSERT_TRUE(engine);
    auto calls = engine.function<const char* (*)()>("FakeEngine_Calls");
    auto script = engine.function<void (*)(const char*, int)>("FakeEngine_SetResult");
    ASSERT_TRUE(calls && script);
    script("DoMosaic", -102);
    script("GetVersion", 4242);

    const MosaicTable& t = install.t();
    std::vector<unsigned char> frame(640 * 480), out(640 * 480);
    char text[MOSAIC_ERROR_TEXT_SIZE] = {};
    EXPECT_EQ(t.Init(), 7000);
    EXPECT_EQ(t.SetRollMode(2), 7000);
    EXPECT_EQ(t.Start(out.data(), 640, 480), 7000);
    // Results pass through unchanged, roll codes included.
    EXPECT_EQ(t.DoMosaic(frame.data(), 640, 480), -102);
    EXPECT_EQ(t.ImageQuality(out.data(), 640, 480), 7000);
    EXPECT_EQ(t.FingerQuality(out.data(), 640, 480), 7000);
    EXPECT_EQ(t.ImageEnhance(frame.data(), 640, 480, out.data()), 7000);
    EXPECT_EQ(t.IsFinger(frame.data(), 640, 480), 7000);
    EXPECT_EQ(t.GetErrorInfo(-101, text), 7000);
    EXPECT_STREQ(text, "fake engine text");
    EXPECT_EQ(t.GetVersion(), 4242);
    EXPECT_EQ(t.GetDesc(text), 7000);
    EXPECT_EQ(t.Stop(), 7000);
    EXPECT_EQ(t.Close(), 7000);
    // The support answers are rollmix's own.
    EXPECT_EQ(t.IsSupportIdentifyFinger(), 1);
    EXPECT_EQ(t.IsSupportRollCap(), 1);

    char f[64], o[64];
    std::snprintf(f, sizeof f, "%p", static_cast<void*>(frame.data()));
    std::snprintf(o, sizeof o, "%p", static_cast<void*>(out.data()));
    const std::string expected =
        std::string("Init();SetRollMode(2);Start(") + o + ",640,480);DoMosaic(" + f +
        ",640,480);ImageQuality(" + o + ",640,480);FingerQuality(" + o + ",640,480);ImageEnhance(" +
        f + ",640,480," + o + ",640,480);IsFinger(" + f + ",640,480);GetErrorInfo(-101);GetVersion();"
        "GetDesc();Stop();Close();";
    EXPECT_EQ(calls(), expected);

    std::string path;
    int state = -1;
    const int n = install.enginePath(&path, &state);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(fs::path(path), fs::canonical(install.folder / vz::rollmix::kEngineFileName));
    EXPECT_EQ(n, static_cast<int>(path.size()));
}

TEST(RollmixEngineBinding, RefusedEnginesLeaveTheOwnEngine)
{
    for (const char* fake : {"stale", "incomplete"}) {
        SCOPED_TRACE(fake);
        Installation install(fake);
        ASSERT_TRUE(install.rollmix.complete) << install.rollmix.module.error();
        const MosaicTable& t = install.t();
        EXPECT_EQ(t.GetVersion(), 100);
        EXPECT_EQ(t.DoMosaic(nullptr, 640, 480), -8);
        ASSERT_EQ(t.Init(), 1);
        EXPECT_EQ(t.SetRollMode(1), 3);
        EXPECT_EQ(t.Close(), 1);

        // Installed but not in use.
        std::string path;
        int state = -1;
        const int n = install.enginePath(&path, &state);
        EXPECT_EQ(state, 2);
        EXPECT_EQ(fs::path(path), install.folder / vz::rollmix::kEngineFileName);
        EXPECT_EQ(n, static_cast<int>(path.size()));
        // The refused engine was let go again.
        vz::Module engine = engineOf(install);
        ASSERT_TRUE(engine);
        auto calls = engine.function<const char* (*)()>("FakeEngine_Calls");
        EXPECT_STREQ(calls(), "");
    }
}

TEST(RollmixEngineBinding, StampRelation)
{
    using namespace vz::rollmix;
    EXPECT_TRUE(engineStampFresh(engineStampAt(1000), 1000));
    EXPECT_TRUE(engineStampFresh(engineStampAt(1000), 1000 + kEngineStampFreshMs - 1));
    EXPECT_FALSE(engineStampFresh(engineStampAt(1000), 1000 + kEngineStampFreshMs));
    EXPECT_FALSE(engineStampFresh(engineStampAt(2000), 1000)); // from the future
    EXPECT_TRUE(engineStampFresh(engineStampAt(0xFFFFFF00u), 0x100u)); // across the wrap
    EXPECT_FALSE(engineStampFresh(0, 1000)); // rollmix's own word, never set
}
