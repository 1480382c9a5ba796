// Chooses the scanner links: USB, or the simulated scanner when the test hook asks for it.
#include "scancore/driver/libusb_link.h"
#include "scancore/driver/usb_link.h"

#include "platform/module.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace scancore {
namespace {

// A provider for when the simulated scanner was asked for but cannot be loaded.
class NoScanners final : public ScanLinkProvider {
public:
    int countScanners() override { return 0; }
    std::unique_ptr<ScanLink> openLink(int) override { return nullptr; }
    std::string sharedStateName() override { return "vidazo-scancore-none"; }
};

using ProviderEntry = void* (*)();

// Kept for the life of the process: the library's unload still closes the device through them.
ScanLinkProvider* chosen = nullptr;
vz::Module* simulator = nullptr;

ScanLinkProvider* choose() {
    const char* hook = std::getenv("VIDAZO_SCANCORE_LINK");
    if (hook && std::strcmp(hook, "sim") == 0) {
        static const int anchor = 0;
        std::filesystem::path folder = vz::folderOfAddress(&anchor);
        simulator = new vz::Module;
        if (!folder.empty())
            *simulator = vz::Module::open((folder / "libscansim.so").string());
        auto entry = *simulator ? simulator->function<ProviderEntry>("scansim_link_provider") : nullptr;
        if (auto* provider = static_cast<ScanLinkProvider*>(entry ? entry() : nullptr))
            return provider;
        return new NoScanners;
    }
    return makeLibusbProvider().release();
}

} // namespace

ScanLinkProvider& linkProvider() {
    static std::once_flag once;
    std::call_once(once, [] { chosen = choose(); });
    return *chosen;
}

} // namespace scancore
