// How scanwire binds and uses its targets: a scancore without a required name, no mosaic
// relay, a mosaic relay with scripted answers; and the library's export set.
#include "adapters/scanwire/tests/library_copy.h"
#include "adapters/scanwire/tests/sim_environment.h"
#include "adapters/scanwire/tests/sysfs_tree.h"
#include "mosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <cstdio>
#include <mutex>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace scanwiretest;

namespace {

std::mutex messagesMutex;
std::vector<std::string> messages;

} // namespace

// The host's message interface, found by the library in the global scope.
extern "C" VZ_EXPORT void VzLibraryMessage(const char* text, const char* caption, int icon) {
    std::lock_guard<std::mutex> guard(messagesMutex);
    messages.push_back(std::string(caption) + "|" + text + "|" + std::to_string(icon));
}

namespace {

TEST(Binding, AScancoreWithoutARequiredNameIsRefusedAndClosingAfterwardsCallsNothing) {
    SysfsTree sysfs;
    sysfs.addDevice("1-1", "7d45", "1004", "480");
    const auto bin = LibraryCopy::buildFolder();
    LibraryCopy lib({{"libscancore.so", bin / "libscanwire_fake_scancore.so"}});
    ASSERT_TRUE(lib.loaded()) << lib.error();
    vz::Module fake = vz::Module::open((bin / "libscanwire_fake_scancore.so").string());
    auto* calls = static_cast<int*>(fake.symbol("fakeScancoreCalls"));
    ASSERT_TRUE(calls);
    messages.clear();
    ScanwireRect rect{0, 0, 256, 360};
    ScanwireDeviceRecord r{};
    r.kind = SCANWIRE_KIND_1004;
    EXPECT_EQ(lib.Init(SCANWIRE_NO_DISPLAY, &rect, &r, 0), 0);
    EXPECT_EQ(lib.GetLastError(nullptr), SCANWIRE_ERROR_FAILURE);
    EXPECT_EQ(messages, std::vector<std::string>{"|Load function error|3"});
    EXPECT_EQ(lib.Uninit(0), 1);
    EXPECT_EQ(lib.GetLastError(nullptr), 0);
    EXPECT_EQ(*calls, 0) << "nothing of an unbound scancore is ever called";
}

TEST(Binding, WithoutTheMosaicRelayCaptureWorksAndRollModesAreRefused) {
    SysfsTree sysfs;
    sysfs.addDevice("1-1", "7d45", "1004", "480");
    scansim::reset();
    const auto bin = LibraryCopy::buildFolder();
    LibraryCopy lib({{"libscancore.so", bin / "libscancore.so"}, {"libscansim.so", bin / "libscansim.so"}});
    ASSERT_TRUE(lib.loaded()) << lib.error();
    ScanwireRect rect{0, 0, 256, 360};
    ScanwireDeviceRecord r{};
    r.kind = SCANWIRE_KIND_1004;
    ASSERT_EQ(lib.Init(SCANWIRE_NO_DISPLAY, &rect, &r, 0), 1) << lib.GetLastError(nullptr);
    std::vector<std::uint8_t> frame(640 * 640);
    EXPECT_EQ(lib.GetImage(nullptr, frame.data()), 1);
    EXPECT_EQ(lib.SetRollMode(0), -1);
    EXPECT_EQ(lib.GetLastError(nullptr), SCANWIRE_ERROR_FAILURE);
    EXPECT_EQ(lib.SetRollMode(SCANWIRE_ROLL_QUERY), -1);
}

// scanwire over scancore with the simulated scanner and the scripted mosaic relay.
class ScriptedMosaic : public ::testing::Test {
protected:
    void SetUp() override {
        sysfs.addDevice("1-1", "7d45", "1004", "480");
        scansim::reset();
        scansim::setPicture(halvesPicture().data(), kSide, kSide);
        const auto bin = LibraryCopy::buildFolder();
        lib = std::make_unique<LibraryCopy>(std::map<std::string, std::filesystem::path>{
            {"libscancore.so", bin / "libscancore.so"},
            {"libscansim.so", bin / "libscansim.so"},
            {"libmcrelay.so", bin / "libscanwire_fake_mosaic.so"}});
        ASSERT_TRUE(lib->loaded()) << lib->error();
        fake = vz::Module::open((bin / "libscanwire_fake_mosaic.so").string());
        for (const char* name : {"fakeIsFingerResult", "fakeDoMosaicResult", "fakeInitCalls", "fakeStartCalls",
                                 "fakeDoMosaicCalls", "fakeStopCalls", "fakeCloseCalls"}) {
            auto* value = static_cast<std::atomic<int>*>(fake.symbol(name));
            ASSERT_TRUE(value) << name;
            values[name] = value;
        }
        (*this)["fakeIsFingerResult"] = 0;
        (*this)["fakeDoMosaicResult"] = 1;
        for (const char* counter : {"fakeInitCalls", "fakeStartCalls", "fakeDoMosaicCalls", "fakeStopCalls",
                                    "fakeCloseCalls"})
            (*this)[counter] = 0;
        ScanwireRect rect{0, 0, 256, 360};
        ScanwireDeviceRecord r{};
        r.kind = SCANWIRE_KIND_1004;
        ASSERT_EQ(lib->Init(SCANWIRE_NO_DISPLAY, &rect, &r, 0), 1) << lib->GetLastError(nullptr);
    }
    void TearDown() override { lib.reset(); }
    std::atomic<int>& operator[](const std::string& name) { return *values.at(name); }
    std::vector<std::uint8_t> next() {
        std::vector<std::uint8_t> f(640 * 640);
        return lib->GetImage(nullptr, f.data()) == 1 ? f : std::vector<std::uint8_t>{};
    }
    // Frames until `condition` holds for the counters (bounded).
    bool framesUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 50; ++i) {
            if (condition())
                return true;
            next();
        }
        return condition();
    }

    SysfsTree sysfs;
    std::unique_ptr<LibraryCopy> lib;
    vz::Module fake;
    std::map<std::string, std::atomic<int>*> values;
};

TEST_F(ScriptedMosaic, AFailingFingerTestLeavesTheLiveFrame) {
    (*this)["fakeIsFingerResult"] = MOSAIC_ERROR_NOT_INIT;
    ASSERT_EQ(lib->SetRollMode(0), 0);
    next();
    const auto f = next();
    ASSERT_FALSE(f.empty());
    EXPECT_FALSE(allWhite(f));
    (*this)["fakeIsFingerResult"] = 0;
    next();
    EXPECT_TRUE(allWhite(next())) << "no finger: a blank frame";
}

TEST_F(ScriptedMosaic, ARefusedFrameEndsTheRollWithStopAndShowsLiveFramesAgain) {
    ASSERT_EQ(lib->SetRollMode(2), 0);
    (*this)["fakeIsFingerResult"] = 1;
    ASSERT_TRUE(framesUntil([&] { return (*this)["fakeStartCalls"] > 0; }));
    (*this)["fakeIsFingerResult"] = MOSAIC_ERROR_NOT_INIT;  // the live frame passes through from now on
    (*this)["fakeDoMosaicResult"] = MOSAIC_ERROR_UNKNOWN;
    ASSERT_TRUE(framesUntil([&] { return (*this)["fakeStopCalls"] > 0; }));
    EXPECT_EQ((*this)["fakeStopCalls"].load(), 1);
    next();
    EXPECT_FALSE(allWhite(next()));
}

TEST_F(ScriptedMosaic, TheMosaicLibraryIsInitialisedOncePerOpening) {
    ASSERT_TRUE(framesUntil([&] { return (*this)["fakeInitCalls"] > 0; }));
    for (int mode : {0, 1, 2, 3, 0})
        ASSERT_EQ(lib->SetRollMode(mode), 0) << mode;
    EXPECT_EQ((*this)["fakeInitCalls"].load(), 1);
    ASSERT_EQ(lib->SetRollMode(SCANWIRE_ROLL_OFF), 0);
    EXPECT_EQ((*this)["fakeCloseCalls"].load(), 1);
    ASSERT_EQ(lib->SetRollMode(1), 0);
    EXPECT_EQ((*this)["fakeInitCalls"].load(), 2);
    lib->Uninit(0);
    EXPECT_EQ((*this)["fakeCloseCalls"].load(), 2);
}

TEST(Exports, TheInterfaceAndNothingElse) {
    const std::string command = "nm -D --defined-only " + (LibraryCopy::buildFolder() / "libscanwire.so").string();
    std::set<std::string> exported;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, p)) {
            std::istringstream fields(line);
            std::string address, type, name;
            if (fields >> address >> type >> name)
                exported.insert(name);
        }
        pclose(p);
    }
    const std::set<std::string> expected{
        "Fp_Init", "Fp_Uninit", "Fp_GetDevNum", "Fp_GetUSBType", "Fp_GetDevAttr", "Fp_GetLastError",
        "Fp_Pause", "Fp_Flush", "Fp_GetImgAttrib", "Fp_GetImgAttribRange", "Fp_SetImgAttrib",
        "Fp_AutoAdjust", "Fp_GetUserSpace", "Fp_WriteUserData", "Fp_ReadUserData", "Fp_GetProductInfo",
        "Fp_ShowAdjDialog", "Fp_ShowAdjDialog1", "Fp_AccessImageSize", "Fp_SetRollMode", "Fp_GetImage",
        "Fp_SaveImage", "Fp_SetCallback", "Fp_SetDrawImageCallback", "Fp_SetWindow", "Fp_ChangePalette",
        // Known by ordinal only on Windows: ordinal 1 and ordinals 2 to 8.
        "GetRecordExe", "Fp_GetDefaultAttr", "Fp_SetDefaultAttr", "Fp_AccessSensorWindow",
        "Fp_GetHardwareInfo", "Fp_UpdateFirmware", "Fp_ReadReserved", "Fp_WriteReserved"};
    EXPECT_EQ(exported, expected);
}

} // namespace
