// One host process as the program is: linked against rollcam, with the mosaic relay
// (and through it rollmix) and the live-scan relay (and through it scancore) loaded
// beside it. Every call lands in the library meant for it, unloading included.
#include "livescan.h"
#include "mosaic.h"
#include "mosaic_table.h"
#include "relay.h"
#include "adapters/lsrelay/tests/relay_install.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace relaytest;

namespace {

fs::path programFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Where rollmix keeps its per-process record while initialised.
fs::path rollmixRecord()
{
    return fs::path("/dev/shm") /
           ("vidazo." + std::to_string(geteuid()) + ".Tavrin Quenmor " + std::to_string(getpid()));
}

std::string text(int (*describe)(char*))
{
    std::string buffer(MOSAIC_DESC_SIZE, '\0');
    describe(buffer.data());
    return buffer.c_str();
}

std::string errorText(int (*lookup)(int, char*), int code)
{
    std::string buffer(MOSAIC_DESC_SIZE, '\0');
    lookup(code, buffer.data());
    return buffer.c_str();
}

class OneProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        mosaicRelay_ = vz::Module::open((programFolder() / MCRELAY_FILE_NAME).string());
        liveScanRelay_ = vz::Module::open((programFolder() / LSRELAY_FILE_NAME).string());
        ASSERT_TRUE(mosaicRelay_) << mosaicRelay_.error();
        ASSERT_TRUE(liveScanRelay_) << liveScanRelay_.error();
        rollmix_ = vz::Module::open((programFolder() / MCRELAY_TARGET_FILE_NAME).string());
        scancore_ = vz::Module::open((programFolder() / LSRELAY_TARGET_FILE_NAME).string());
    }
    void TearDown() override
    {
        MOSAIC_Close();
        if (mosaicRelay_)
            relayed<MOSAIC_Close_Fn>("MOSAIC_Close")();
    }
    template <class F>
    F relayed(const char* name) const
    {
        return (std::string(name).rfind("MOSAIC_", 0) == 0 ? mosaicRelay_ : liveScanRelay_).function<F>(name);
    }

    vz::Module mosaicRelay_, liveScanRelay_;
    vz::Module rollmix_, scancore_; // the relays' targets, opened again by path
};

} // namespace

TEST_F(OneProcess, MosaicCallsReachRollmixThroughTheRelayAndRollcamDirectly)
{
    auto relayDesc = relayed<MOSAIC_GetDesc_Fn>("MOSAIC_GetDesc");
    auto relayError = relayed<MOSAIC_GetErrorInfo_Fn>("MOSAIC_GetErrorInfo");
    auto relayVersion = relayed<MOSAIC_GetVersion_Fn>("MOSAIC_GetVersion");
    auto relayInit = relayed<MOSAIC_Init_Fn>("MOSAIC_Init");
    auto relayRollCap = relayed<MOSAIC_IsSupportRollCap_Fn>("MOSAIC_IsSupportRollCap");
    ASSERT_TRUE(rollmix_);

    EXPECT_EQ(text(relayDesc), text(rollmix_.function<MOSAIC_GetDesc_Fn>("MOSAIC_GetDesc")));
    EXPECT_NE(text(relayDesc), text(&MOSAIC_GetDesc)) << "rollcam describes itself differently";
    EXPECT_EQ(errorText(relayError, MOSAIC_ERROR_ROLL_BACK),
              errorText(rollmix_.function<MOSAIC_GetErrorInfo_Fn>("MOSAIC_GetErrorInfo"), -101));
    EXPECT_NE(errorText(relayError, -101), errorText(&MOSAIC_GetErrorInfo, -101))
        << "-101 is rollmix's unknown error and rollcam's roll-back";
    EXPECT_EQ(relayVersion(), rollmix_.function<MOSAIC_GetVersion_Fn>("MOSAIC_GetVersion")());
    EXPECT_EQ(relayVersion(), MOSAIC_GetVersion());

    // Each library keeps its own roll state.
    ASSERT_EQ(relayInit(), 1);
    EXPECT_EQ(relayRollCap(), 1);
    EXPECT_EQ(MOSAIC_IsSupportRollCap(), MOSAIC_ERROR_NOT_INIT) << "rollcam was not initialised";
    ASSERT_EQ(MOSAIC_Init(), 1);
    EXPECT_EQ(MOSAIC_IsSupportRollCap(), 3);
    std::vector<unsigned char> out(640 * 640);
    EXPECT_EQ(relayed<MOSAIC_Close_Fn>("MOSAIC_Close")(), 1);
    EXPECT_EQ(relayed<MOSAIC_Start_Fn>("MOSAIC_Start")(out.data(), 640, 640), MOSAIC_ERROR_NOT_INIT);
    EXPECT_EQ(MOSAIC_Start(out.data(), 640, 640), 1) << "closing rollmix left rollcam alone";
}

TEST_F(OneProcess, LiveScanCallsReachScancore)
{
    ASSERT_TRUE(scancore_);
    auto relayDesc = relayed<int (*)(char*)>("LIVESCAN_GetDesc");
    auto relayError = relayed<int (*)(int, char*)>("LIVESCAN_GetErrorInfo");
    EXPECT_EQ(text(relayDesc), text(scancore_.function<int (*)(char*)>("LIVESCAN_GetDesc")));
    EXPECT_EQ(errorText(relayError, LIVESCAN_ERROR_NO_DEVICE),
              errorText(scancore_.function<int (*)(int, char*)>("LIVESCAN_GetErrorInfo"), -4));
    EXPECT_NE(text(relayDesc), text(&MOSAIC_GetDesc));
    EXPECT_EQ(relayed<int (*)()>("LIVESCAN_GetVersion")(), scancore_.function<int (*)()>("LIVESCAN_GetVersion")());
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "LIVESCAN_GetDesc"), nullptr) << "the relays stay out of the global scope";
}

TEST_F(OneProcess, UnloadingTheMosaicRelayRunsRollmixTeardown)
{
    rollmix_.close();
    ASSERT_EQ(relayed<MOSAIC_Init_Fn>("MOSAIC_Init")(), 1);
    ASSERT_TRUE(fs::exists(rollmixRecord())) << rollmixRecord();
    ASSERT_EQ(MOSAIC_Init(), 1);

    mosaicRelay_.close(); // without MOSAIC_Close
    EXPECT_FALSE(isLoaded(programFolder() / MCRELAY_TARGET_FILE_NAME));
    EXPECT_FALSE(fs::exists(rollmixRecord())) << "rollmix closed its engine at unload";
    EXPECT_EQ(MOSAIC_IsSupportRollCap(), 3) << "rollcam is untouched";
    EXPECT_TRUE(liveScanRelay_);
}
