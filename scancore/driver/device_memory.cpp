#include "scancore/driver/device_memory.h"

#include "livescan.h"

#include <algorithm>
#include <new>
#include <vector>

namespace scancore {
namespace {

int transfer(ScanDevice& device, MemoryArea area, int offset, std::uint8_t* data, int length,
             bool write) {
    HardwareInfo info;
    int rc = readHardwareInfo(device, info);
    if (rc != LIVESCAN_SUCCESS)
        return rc;
    const long long memory = info.memoryBytes();
    const long long start = area == MemoryArea::Reserved ? 0 : kReservedBytes;
    const long long size = area == MemoryArea::Reserved ? kReservedBytes : userAreaBytes(info);
    if (!data || offset < 0 || length < 0 || offset + static_cast<long long>(length) > size ||
        start + offset + length > memory)
        return LIVESCAN_ERROR_PARAMETER;

    std::vector<std::uint8_t> bounce;
    try {
        bounce.resize(kMemoryChunkBytes);
    } catch (const std::bad_alloc&) {
        return LIVESCAN_ERROR_MEMORY;
    }
    for (int attempt = 0; attempt < kMemoryAttempts; ++attempt) {
        bool ok = true;
        for (int done = 0; ok && done < length;) {
            int n = std::min(kMemoryChunkBytes, length - done);
            std::uint32_t address = static_cast<std::uint32_t>(start + offset + done);
            std::uint16_t low = static_cast<std::uint16_t>(address & 0xFFFF);
            std::uint16_t high = static_cast<std::uint16_t>(address >> 16);
            if (write) {
                for (int i = 0; i < n; ++i)
                    bounce[i] = static_cast<std::uint8_t>(data[done + i] + memoryByteOffset(address + i));
                ok = device.writeRequest(kRequestDeviceMemory, low, high, bounce.data(),
                                         static_cast<std::uint16_t>(n));
            } else {
                ok = device.readRequest(kRequestDeviceMemory, low, high, bounce.data(),
                                        static_cast<std::uint16_t>(n));
                if (ok)
                    for (int i = 0; i < n; ++i)
                        data[done + i] = static_cast<std::uint8_t>(bounce[i] - memoryByteOffset(address + i));
            }
            done += n;
        }
        if (ok)
            return LIVESCAN_SUCCESS;
    }
    return LIVESCAN_ERROR_DEVICE_ACCESS;
}

} // namespace

int readHardwareInfo(ScanDevice& device, HardwareInfo& info) {
    return device.readRequest(kRequestHardwareInfo, 0, 0, info.bytes, sizeof info.bytes)
               ? LIVESCAN_SUCCESS
               : LIVESCAN_ERROR_DEVICE_ACCESS;
}

int userAreaBytes(const HardwareInfo& info) {
    std::uint32_t memory = info.memoryBytes();
    if (memory <= static_cast<std::uint32_t>(kReservedBytes))
        return 0;
    std::uint32_t user = memory - kReservedBytes;
    return user > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(user);
}

int readDeviceMemory(ScanDevice& device, MemoryArea area, int offset, std::uint8_t* data, int length) {
    return transfer(device, area, offset, data, length, false);
}

int writeDeviceMemory(ScanDevice& device, MemoryArea area, int offset, const std::uint8_t* data,
                      int length) {
    return transfer(device, area, offset, const_cast<std::uint8_t*>(data), length, true);
}

} // namespace scancore
