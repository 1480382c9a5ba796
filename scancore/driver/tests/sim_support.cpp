#include "scancore/driver/tests/sim_support.h"

#include "platform/registry.h"
#include "platform/testing/sample_prints.h"
#include "scancore/driver/attributes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace scantest {
namespace {

// Runs before any test touches the library: the hook must be set before the first call.
struct HookSetUp {
    HookSetUp() {
        setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
        char config[] = "/tmp/scancore-test-config-XXXXXX";
        char runtime[] = "/tmp/scancore-test-run-XXXXXX";
        if (mkdtemp(config))
            setenv("XDG_CONFIG_HOME", config, 1);
        if (mkdtemp(runtime)) {
            std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
            setenv("XDG_RUNTIME_DIR", runtime, 1);
        }
        folders = {config, runtime};
    }
    ~HookSetUp() {
        std::error_code ignored;
        for (const auto& folder : folders)
            std::filesystem::remove_all(folder, ignored);
    }
    std::vector<std::string> folders;
} hookSetUp;

} // namespace

std::uint8_t patternAt(int x, int y) { return static_cast<std::uint8_t>(60 + ((x * 7 + y * 13) % 150)); }

std::vector<std::uint8_t> patternPicture() {
    std::vector<std::uint8_t> p(scansim::kSensorSide * scansim::kSensorSide);
    for (int y = 0; y < scansim::kSensorSide; ++y)
        for (int x = 0; x < scansim::kSensorSide; ++x)
            p[y * scansim::kSensorSide + x] = patternAt(x, y);
    return p;
}

std::vector<std::uint8_t> fingerPicture(int finger, int impression) {
    auto print = vz::test::samplePrint(finger, impression);
    if (!print)
        return {};
    const int w = print->width, h = print->height;
    const int side = scansim::kSensorSide;
    std::vector<std::uint8_t> p(side * side, 245);
    const int x0 = (side - w) / 2, y0 = (side - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[(y0 + y) * side + x0 + x] = std::min<int>(245, print->pixels[y * w + x]);
    return p;
}

std::uint64_t markBits(const std::uint8_t* pixels) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i)
        bits |= static_cast<std::uint64_t>(pixels[i] & 1) << i;
    return bits;
}

ScopedLanguage::ScopedLanguage(const char* lcAll) {
    const char* old = std::getenv("LC_ALL");
    had_ = old != nullptr;
    if (old)
        old_ = old;
    setenv("LC_ALL", lcAll, 1);
}

ScopedLanguage::~ScopedLanguage() {
    if (had_)
        setenv("LC_ALL", old_.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

void SimTest::SetUp() {
    LIVESCAN_Close();
    LIVESCAN_SetActiveDev(-1);
    vz::deleteRegistryKey(scancore::kRegistryKey);
    scansim::reset();
}

void SimTest::TearDown() { LIVESCAN_Close(); }

} // namespace scantest
