#include "adapters/scanwire/tests/scanwire_fixture.h"

#include "platform/module.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace scanwiretest {
namespace {

// Runs before any test loads scancore: the link is chosen at its first use.
struct Environment {
    Environment() {
        setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
        unsetenv("VIDAZO_SCANSIM_PLAY");
        char config[] = "/tmp/scanwire-test-config-XXXXXX";
        char runtime[] = "/tmp/scanwire-test-run-XXXXXX";
        if (mkdtemp(config))
            setenv("XDG_CONFIG_HOME", config, 1);
        if (mkdtemp(runtime))
            setenv("XDG_RUNTIME_DIR", runtime, 1);
        folders = {config, runtime};
    }
    ~Environment() {
        std::error_code ignored;
        for (const auto& folder : folders)
            std::filesystem::remove_all(folder, ignored);
    }
    std::vector<std::string> folders;
} environment;

const char anchor = 0;

} // namespace

std::vector<std::uint8_t> halvesPicture() {
    std::vector<std::uint8_t> p(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            p[y * kSide + x] = y < kSide / 8 ? 128 : x < kSide / 2 ? 40 : 200;
    return p;
}

bool allWhite(const std::vector<std::uint8_t>& frame) {
    return !frame.empty() && std::all_of(frame.begin(), frame.end(), [](std::uint8_t v) { return v == 255; });
}

bool mosaicRelayBuilt() {
    const auto folder = vz::folderOfAddress(&anchor);
    return std::filesystem::exists(folder / "libmcrelay.so") && std::filesystem::exists(folder / "librollmix.so");
}

void ScanwireTest::SetUp() {
    Fp_Uninit(0);
    scansim::reset();
    sysfs = std::make_unique<SysfsTree>();
    sysfs->addDevice("1-1", "7d45", "1004", "480");
}

void ScanwireTest::TearDown() {
    Fp_Uninit(0);
    sysfs.reset();
}

ScanwireDeviceRecord ScanwireTest::open(VzWindowId window, ScanwireRect rect) {
    record = ScanwireDeviceRecord{};
    record.kind = SCANWIRE_KIND_1004;
    EXPECT_EQ(Fp_Init(window, &rect, &record, 0), 1) << lastError();
    return record;
}

std::vector<std::uint8_t> ScanwireTest::frame() {
    std::vector<std::uint8_t> f(static_cast<std::size_t>(record.width) * record.height);
    if (f.empty() || Fp_GetImage(nullptr, f.data()) != 1)
        return {};
    return f;
}

int ScanwireTest::lastError() { return Fp_GetLastError(nullptr); }

} // namespace scanwiretest
