// The mosaic relay beside the real librollmix.so: a roll through the relay gives what
// rollmix itself gives, and the roll-specific codes of the engine rollmix hands over
// come back through the relay unchanged.
#include "mosaic.h"
#include "mosaic_table.h"
#include "relay.h"
#include "adapters/lsrelay/tests/relay_install.h"
#include "mosaic/rollmix/rollext.h"
#include "mosaic/tests/roll_generator.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace relaytest;
using namespace vz::mosaic::testing;

namespace {

fs::path programFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The eighteen entries by name from one library handle.
MosaicTable tableOf(void* handle)
{
    static const char* const names[] = {MOSAIC_TABLE_NAMES};
    MosaicTable table{};
    void** entries = reinterpret_cast<void**>(&table);
    for (int i = 0; i < MOSAIC_TABLE_ENTRIES; ++i)
        entries[i] = dlsym(handle, names[i]);
    table.module = handle;
    return table;
}

// The relay and the rollmix it bound, loaded from `folder`.
struct RelayOverRollmix {
    vz::Module relay;
    void* rollmix = nullptr;

    explicit RelayOverRollmix(const fs::path& folder)
        : relay(vz::Module::open((folder / MCRELAY_FILE_NAME).string()))
    {
        EXPECT_TRUE(relay) << relay.error();
        rollmix = dlopen((folder / MCRELAY_TARGET_FILE_NAME).c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(rollmix, nullptr) << "the relay loads rollmix from its own folder";
    }
    ~RelayOverRollmix()
    {
        if (rollmix)
            dlclose(rollmix);
        relay.close();
    }
    MosaicTable throughRelay() const { return tableOf(relay.handle()); }
    MosaicTable rollmixItself() const { return tableOf(rollmix); }
};

struct RollSession {
    std::vector<int> codes;
    Image stitched;
    std::vector<std::string> texts;
};

RollSession runRoll(const MosaicTable& t, const Roll& roll, int width, int height)
{
    RollSession s;
    auto code = [&](int c) { s.codes.push_back(c); };
    Image frame = roll.frames.front();
    t.Close();
    code(t.DoMosaic(frame.data(), width, height)); // not initialised
    code(t.Init());
    code(t.DoMosaic(frame.data(), width, height)); // no roll started
    code(t.SetRollMode(7));
    t.SetRollMode(3); // the mode outlives Close: start both sessions from the same one
    code(t.SetRollMode(2));
    code(t.IsFinger(frame.data(), width, height));
    s.stitched.assign(static_cast<std::size_t>(width) * height, 0);
    code(t.Start(s.stitched.data(), width, height));
    code(t.DoMosaic(frame.data(), width - 8, height)); // not the started size
    for (const Image& f : roll.frames) {
        frame = f;
        code(t.DoMosaic(frame.data(), width, height));
    }
    code(t.Stop());
    code(t.ImageQuality(s.stitched.data(), width, height));
    code(t.FingerQuality(s.stitched.data(), width, height));
    for (int error : {1, 0, -1, -5, -7, -8, -101, -102, -116, -999}) {
        std::string text(MOSAIC_ERROR_TEXT_SIZE, '\x7f');
        code(t.GetErrorInfo(error, text.data()));
        s.texts.push_back(text);
    }
    std::string desc(MOSAIC_DESC_SIZE, '\x7f');
    code(t.GetDesc(desc.data()));
    s.texts.push_back(desc);
    code(t.GetVersion());
    code(t.Close());
    code(t.Close());
    return s;
}

} // namespace

TEST(McRelayOverRollmix, RollThroughTheRelayMatchesRollmixItself)
{
    const SyntheticPrint print;
    RollOptions options;
    options.liftAt = 30;
    const Roll roll = makeRoll(print, options);
    ASSERT_FALSE(roll.frames.empty());

    RollSession direct, relayed;
    {
        RelayOverRollmix install(programFolder());
        ASSERT_NE(install.rollmix, nullptr);
        direct = runRoll(install.rollmixItself(), roll, print.width(), print.height());
        relayed = runRoll(install.throughRelay(), roll, print.width(), print.height());
    }
    EXPECT_FALSE(isLoaded(programFolder() / MCRELAY_TARGET_FILE_NAME)) << "rollmix went with the relay";
    EXPECT_EQ(direct.codes, relayed.codes);
    EXPECT_EQ(direct.texts, relayed.texts);
    EXPECT_TRUE(direct.stitched == relayed.stitched) << "the rolled prints differ";
    EXPECT_EQ(direct.codes[0], MOSAIC_ERROR_NOT_INIT);
    EXPECT_EQ(direct.codes[2], MOSAIC_ERROR_NO_AUTHORIZATION);
    EXPECT_LT(*std::min_element(direct.stitched.begin(), direct.stitched.end()), 128) << "nothing was stitched";
}

TEST(McRelayOverRollmix, RollSpecificCodesOfTheOutsideEngineComeBackUnchanged)
{
    ScratchFolder folder("engine");
    folder.add(programFolder() / MCRELAY_FILE_NAME);
    folder.add(programFolder() / MCRELAY_TARGET_FILE_NAME);
    const fs::path engineFile = folder.add(programFolder() / "fake_rollext_ok.so", vz::rollmix::kEngineFileName);
    RelayOverRollmix install(folder.path());
    ASSERT_NE(install.rollmix, nullptr);
    void* engine = dlopen(engineFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(engine, nullptr) << "rollmix took the outside engine beside it";
    auto script = reinterpret_cast<void (*)(const char*, int)>(dlsym(engine, "FakeEngine_SetResult"));
    auto calls = reinterpret_cast<const char* (*)()>(dlsym(engine, "FakeEngine_Calls"));
    ASSERT_TRUE(script && calls);

    const MosaicTable relay = install.throughRelay();
    Image frame(640 * 480, 200);
    for (int code = MOSAIC_ERROR_ROLL_BACK; code >= MOSAIC_ERROR_NO_FLAT_CAPTURE; --code) {
        script("DoMosaic", code);
        EXPECT_EQ(relay.DoMosaic(frame.data(), 640, 480), code);
        script("ImageQuality", code);
        EXPECT_EQ(relay.ImageQuality(frame.data(), 640, 480), code);
    }
    EXPECT_NE(std::string(calls()).find("DoMosaic("), std::string::npos);
    dlclose(engine);
}
