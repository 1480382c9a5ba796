// The scanners present on the USB buses, as sysfs lists them.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace scanwire {

struct PresentScanner {
    int kind;              // 96, 97 or 98
    int speedMbps;         // from the device's "speed" file; 0 when unreadable
};

// The sysfs root: $VIDAZO_SYSFS_ROOT when set (tests point it at a fixture tree), else /sys.
std::filesystem::path sysfsRoot();

// Every present scanner, in the order of their sysfs names; nothing when the device
// list cannot be read.
std::optional<std::vector<PresentScanner>> presentScanners();

} // namespace scanwire
