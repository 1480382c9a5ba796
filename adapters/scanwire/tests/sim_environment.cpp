#include "adapters/scanwire/tests/sim_environment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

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

} // namespace scanwiretest
