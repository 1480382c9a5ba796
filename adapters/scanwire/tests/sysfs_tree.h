// A sysfs fixture tree of USB devices, made the current sysfs root for its lifetime.
#pragma once

#include "platform/testing/temp_env.h"

#include <string>

namespace scanwiretest {

class SysfsTree {
public:
    SysfsTree() {
        std::filesystem::create_directories(devices());
        env_.set("VIDAZO_SYSFS_ROOT", folder_.path().string());
    }
    std::filesystem::path devices() const { return folder_.path() / "bus" / "usb" / "devices"; }
    // A device entry with its identity and bus speed ("480", "12", ...).
    void addDevice(const std::string& name, const std::string& vendor, const std::string& product,
                   const std::string& speed = "480") {
        const auto dir = devices() / name;
        std::filesystem::create_directories(dir);
        vz::test::writeBytes(dir / "idVendor", vendor + "\n");
        vz::test::writeBytes(dir / "idProduct", product + "\n");
        vz::test::writeBytes(dir / "speed", speed + "\n");
    }
    // An interface entry: no identity of its own.
    void addInterface(const std::string& name) {
        const auto dir = devices() / name;
        std::filesystem::create_directories(dir);
        vz::test::writeBytes(dir / "bInterfaceClass", "06\n");
    }
    void removeBus() { std::filesystem::remove_all(folder_.path() / "bus"); }

private:
    vz::test::TempFolder folder_;
    vz::test::ScopedEnv env_;
};

} // namespace scanwiretest
