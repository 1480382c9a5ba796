#include "adapters/scanwire/usb_devices.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace scanwire {
namespace fs = std::filesystem;
namespace {

struct Identity {
    unsigned vendor, product;
    int kind;
};
constexpr Identity kIdentities[] = {{0x7d45, 0x1004, 96}, {0x7d45, 0x1008, 97}, {0x7d45, 0x100a, 98}};

std::optional<std::string> firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<unsigned> hexWord(const fs::path& file) {
    auto line = firstLine(file);
    if (!line)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(line->c_str(), &end, 16);
    if (end == line->c_str() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

// "1.5", "12", "480", "5000" ...: whole megabits per second.
int speedMbps(const fs::path& file) {
    auto line = firstLine(file);
    return line ? std::atoi(line->c_str()) : 0;
}

} // namespace

fs::path sysfsRoot() {
    const char* root = std::getenv("VIDAZO_SYSFS_ROOT");
    return root && *root ? fs::path(root) : fs::path("/sys");
}

std::optional<std::vector<PresentScanner>> presentScanners() {
    const fs::path devices = sysfsRoot() / "bus" / "usb" / "devices";
    std::error_code ec;
    fs::directory_iterator it(devices, ec);
    if (ec)
        return std::nullopt;
    std::vector<fs::path> entries;
    for (const auto& entry : it)
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    std::vector<PresentScanner> found;
    for (const fs::path& device : entries) {
        // Interfaces ("1-1:1.0") and other entries carry no identity of their own.
        const auto vendor = hexWord(device / "idVendor"), product = hexWord(device / "idProduct");
        if (!vendor || !product)
            continue;
        for (const Identity& id : kIdentities)
            if (id.vendor == *vendor && id.product == *product)
                found.push_back(PresentScanner{id.kind, speedMbps(device / "speed")});
    }
    return found;
}

} // namespace scanwire
