// The live-scan relay beside the real libscancore.so driving the simulated scanner:
// the same scenario run through the relay and through scancore's own exports gives
// the same codes, attributes, frame bytes and texts.
#include "livescan.h"
#include "relay.h"
#include "platform/module.h"
#include "scancore/sim/scansim.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The simulated scanner and private settings folders, before scancore is first called.
struct SimulatedScanner {
    SimulatedScanner()
    {
        setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            std::string folder = (fs::temp_directory_path() / "lsrelay-sim-XXXXXX").string();
            if (mkdtemp(folder.data())) {
                setenv(variable, folder.c_str(), 1);
                folders.push_back(folder);
            }
        }
    }
    ~SimulatedScanner()
    {
        std::error_code ignored;
        for (const auto& folder : folders)
            fs::remove_all(folder, ignored);
    }
    std::vector<std::string> folders;
} simulatedScanner;

#define SCENARIO_FUNCTIONS(X)                                                                      \
    X(LIVESCAN_Init) X(LIVESCAN_Close) X(LIVESCAN_GetChannelCount) X(LIVESCAN_SetBright)           \
    X(LIVESCAN_GetBright) X(LIVESCAN_SetContrast) X(LIVESCAN_GetContrast) X(LIVESCAN_GetMaxImageSize) \
    X(LIVESCAN_SetCaptWindow) X(LIVESCAN_GetCaptWindow) X(LIVESCAN_BeginCapture)                    \
    X(LIVESCAN_GetFPRawData) X(LIVESCAN_GetFPBmpData) X(LIVESCAN_EndCapture) X(LIVESCAN_GetErrorInfo) \
    X(LIVESCAN_GetDesc) X(LIVESCAN_Get_Version) X(LIVESCAN_GetVersion) X(LIVESCAN_SetFrameRate)      \
    X(LIVESCAN_GetFrameRate) X(LIVESCAN_GetProductInfo) X(LIVESCAN_RawToBmp)

struct LiveScan {
#define SCENARIO_ENTRY(name) decltype(&::name) name = nullptr;
    SCENARIO_FUNCTIONS(SCENARIO_ENTRY)
#undef SCENARIO_ENTRY
};

LiveScan scancoreItself()
{
    LiveScan api;
#define SCENARIO_DIRECT(name) api.name = &::name;
    SCENARIO_FUNCTIONS(SCENARIO_DIRECT)
#undef SCENARIO_DIRECT
    return api;
}

LiveScan throughRelay(const vz::Module& relay)
{
    LiveScan api;
#define SCENARIO_RELAYED(name) api.name = relay.function<decltype(&::name)>(#name);
    SCENARIO_FUNCTIONS(SCENARIO_RELAYED)
#undef SCENARIO_RELAYED
    return api;
}

// Everything a host sees of one session with the scanner.
struct Session {
    std::vector<int> codes;
    std::vector<int> values;
    std::vector<unsigned char> raw, bitmap, converted;
    std::vector<std::string> texts;

    bool operator==(const Session&) const = default;
};

std::vector<unsigned char> pattern()
{
    std::vector<unsigned char> p(scansim::kSensorSide * scansim::kSensorSide);
    for (int y = 0; y < scansim::kSensorSide; ++y)
        for (int x = 0; x < scansim::kSensorSide; ++x)
            p[y * scansim::kSensorSide + x] = static_cast<unsigned char>(40 + (x * 5 + y * 11) % 170);
    return p;
}

Session runSession(const LiveScan& api)
{
    api.LIVESCAN_Close();
    scansim::reset();
    const std::vector<unsigned char> picture = pattern();
    scansim::setPicture(picture.data(), scansim::kSensorSide, scansim::kSensorSide);

    Session s;
    auto code = [&](int c) { s.codes.push_back(c); };
    int a = -1, b = -1, c = -1, d = -1;
    std::vector<unsigned char> probe(16, 0x5A);
    code(api.LIVESCAN_GetFPRawData(0, probe.data())); // before Init
    code(api.LIVESCAN_Init());
    code(api.LIVESCAN_GetChannelCount());
    code(api.LIVESCAN_SetBright(0, 70));
    code(api.LIVESCAN_GetBright(0, &a));
    code(api.LIVESCAN_SetContrast(0, 40));
    code(api.LIVESCAN_GetContrast(0, &b));
    code(api.LIVESCAN_SetBright(5, 70)); // no such channel
    code(api.LIVESCAN_SetFrameRate(0, 12));
    code(api.LIVESCAN_GetFrameRate(0, &c));
    s.values.insert(s.values.end(), {a, b, c});
    code(api.LIVESCAN_GetMaxImageSize(0, &a, &b));
    s.values.insert(s.values.end(), {a, b});
    code(api.LIVESCAN_SetCaptWindow(0, 100, 60, 320, 400));
    code(api.LIVESCAN_GetCaptWindow(0, &a, &b, &c, &d));
    s.values.insert(s.values.end(), {a, b, c, d});
    ScanProductInfo info{};
    code(api.LIVESCAN_GetProductInfo(0, &info));
    s.texts.emplace_back(info.name, strnlen(info.name, sizeof info.name));

    s.raw.assign(320 * 400, 0x11);
    s.bitmap.assign(LIVESCAN_BMP_HEADER_SIZE + 320 * 400, 0x22);
    code(api.LIVESCAN_BeginCapture(0));
    code(api.LIVESCAN_GetFPRawData(0, s.raw.data()));
    code(api.LIVESCAN_GetFPBmpData(0, s.bitmap.data()));
    code(api.LIVESCAN_EndCapture(0));
    s.converted.assign(LIVESCAN_BMP_HEADER_SIZE + 320 * 400, 0x33);
    code(api.LIVESCAN_RawToBmp(s.raw.data(), 320, 400, s.converted.data(), static_cast<int>(s.converted.size())));
    code(api.LIVESCAN_RawToBmp(s.raw.data(), 320, 400, s.converted.data(), 10)); // too small

    char text[LIVESCAN_DESC_TEXT_SIZE];
    code(api.LIVESCAN_GetDesc(text));
    s.texts.emplace_back(text);
    code(api.LIVESCAN_Get_Version(text));
    s.texts.emplace_back(text);
    code(api.LIVESCAN_GetVersion());
    for (int error : {1, -1, -2, -3, -4, -5, -6, -7, -101, -102, -103, -104, -108, -999}) {
        std::string buffer(LIVESCAN_ERROR_TEXT_SIZE, '\x7f');
        code(api.LIVESCAN_GetErrorInfo(error, buffer.data()));
        s.texts.push_back(buffer);
    }
    code(api.LIVESCAN_Close());
    code(api.LIVESCAN_BeginCapture(0)); // after Close
    s.values.push_back(static_cast<int>(scansim::framesSent() > 0));
    return s;
}

class LsRelayOverScancore : public ::testing::Test {
protected:
    void SetUp() override
    {
        relay_ = vz::Module::open((vz::folderOfAddress(reinterpret_cast<const void*>(&::LIVESCAN_Init)) / LSRELAY_FILE_NAME).string());
        ASSERT_TRUE(relay_) << relay_.error();
    }
    void TearDown() override { LIVESCAN_Close(); }
    vz::Module relay_;
};

} // namespace

TEST_F(LsRelayOverScancore, BindsTheScancoreBesideIt)
{
    void* target = vz::loadedDependency(relay_.function<void*>("LIVESCAN_Init"), LSRELAY_TARGET_FILE_NAME);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(dlsym(target, "LIVESCAN_Init"), reinterpret_cast<void*>(&::LIVESCAN_Init));
    dlclose(target);
    EXPECT_EQ(throughRelay(relay_).LIVESCAN_GetVersion(), LIVESCAN_GetVersion());
    EXPECT_NE(throughRelay(relay_).LIVESCAN_GetVersion(), LSRELAY_UNBOUND);
}

TEST_F(LsRelayOverScancore, SessionThroughTheRelayMatchesScancoreItself)
{
    for (const char* language : {"C", "zh_CN.UTF-8"}) {
        setenv("LC_ALL", language, 1);
        const Session direct = runSession(scancoreItself());
        const Session relayed = runSession(throughRelay(relay_));
        EXPECT_EQ(direct.codes, relayed.codes) << language;
        EXPECT_EQ(direct.values, relayed.values) << language;
        EXPECT_EQ(direct.texts, relayed.texts) << language;
        EXPECT_TRUE(direct.raw == relayed.raw) << "frame bytes differ, " << language;
        EXPECT_TRUE(direct.bitmap == relayed.bitmap) << "bitmap bytes differ, " << language;
        EXPECT_TRUE(direct.converted == relayed.converted) << language;
        EXPECT_EQ(direct.values.back(), 1) << "frames came from the simulated scanner";
        EXPECT_EQ(direct.codes[1], 1) << "Init worked";
    }
    unsetenv("LC_ALL");
}
