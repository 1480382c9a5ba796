// The scanner's own memory: hardware information, and the reserved area and user area
// reached with the device-memory request in chunks, each byte stored offset by an amount
// that depends on its address.
#pragma once

#include "scancore/driver/scan_device.h"

#include "platform/le_bytes.h"

#include <cstdint>

namespace scancore {

inline constexpr int kReservedBytes = 10240;
inline constexpr int kMemoryChunkBytes = 4096;
inline constexpr int kMemoryAttempts = 3;

// The offset a byte carries in device memory, from the low byte of its address. Every tool
// that fills the reserved area uses the same amounts.
constexpr std::uint8_t memoryByteOffset(std::uint32_t address) {
    return static_cast<std::uint8_t>((address & 0xFF) * 5 + 0x3B);
}

struct HardwareInfo {
    std::uint8_t bytes[12] = {};
    int hardwareType() const { return bytes[3]; }
    int hardwareVersion() const { return bytes[5]; }
    std::uint32_t memoryBytes() const { return vz::readLe32(bytes + 7); }
};

// 1, or LIVESCAN_ERROR_DEVICE_ACCESS.
int readHardwareInfo(ScanDevice& device, HardwareInfo& info);

enum class MemoryArea { Reserved, User };

// Reads or writes `length` bytes at `offset` of the area. 1; -1 when the range leaves the
// area or the memory; -2 without memory; -102 after three failed attempts; the hardware
// information's code when it cannot be read.
int readDeviceMemory(ScanDevice& device, MemoryArea area, int offset, std::uint8_t* data, int length);
int writeDeviceMemory(ScanDevice& device, MemoryArea area, int offset, const std::uint8_t* data,
                      int length);

// Bytes of the user area (memory beyond the reserved area); 0 when there is none.
int userAreaBytes(const HardwareInfo& info);

} // namespace scancore
