#include "scancore/driver/firmware_update.h"

#include "scancore/driver/device_memory.h"

#include "livescan.h"

#include "platform/le_bytes.h"

#include <algorithm>
#include <cstring>

namespace scancore {
namespace {

// Only firmware-memory requests reach the scanner while this lives.
class UpdateRunning {
public:
    explicit UpdateRunning(ScanDevice& device) : device_(device) { device_.setFirmwareUpdateRunning(true); }
    ~UpdateRunning() { device_.setFirmwareUpdateRunning(false); }

private:
    ScanDevice& device_;
};

bool writeChunks(ScanDevice& device, int address, const std::uint8_t* data, int length) {
    for (int done = 0; done < length; done += kFirmwareChunkBytes) {
        const int n = std::min(kFirmwareChunkBytes, length - done);
        if (!device.writeRequest(kRequestFirmwareMemory, static_cast<std::uint16_t>(address + done), 0,
                                 data + done, static_cast<std::uint16_t>(n)))
            return false;
    }
    return true;
}

bool readBackMatches(ScanDevice& device, int address, const std::uint8_t* data, int length) {
    std::uint8_t chunk[kFirmwareChunkBytes];
    for (int done = 0; done < length; done += kFirmwareChunkBytes) {
        const int n = std::min(kFirmwareChunkBytes, length - done);
        if (!device.readRequest(kRequestFirmwareMemory, static_cast<std::uint16_t>(address + done), 0, chunk,
                                static_cast<std::uint16_t>(n)) ||
            std::memcmp(chunk, data + done, n) != 0)
            return false;
    }
    return true;
}

} // namespace

int updateFirmware(ScanDevice& device, const std::uint8_t* image, int length) {
    // The header and the boot header must both be there; the boot image must be addressable.
    if (!image || length < kFirmwareHeaderBytes + kBootHeaderBytes ||
        length - kFirmwareHeaderBytes > kMaxBootImageBytes)
        return LIVESCAN_ERROR_PARAMETER;
    HardwareInfo info;
    if (readHardwareInfo(device, info) != LIVESCAN_SUCCESS)
        return LIVESCAN_ERROR_DEVICE_ACCESS;
    const int vendor = vz::readLe16(image), product = vz::readLe16(image + 2), required = vz::readLe16(image + 6);
    const std::uint32_t checksum = vz::readLe32(image + 8);
    std::uint32_t sum = 0;
    for (int i = kFirmwareHeaderBytes; i < length; ++i)
        sum += image[i];
    if (info.hardwareVersion() < required || vendor != device.vendorId() ||
        (product != device.productId() && product != device.productId() - 1) || sum != checksum)
        return LIVESCAN_ERROR_PARAMETER;

    const std::uint8_t* boot = image + kFirmwareHeaderBytes;
    const int bodyLength = length - kFirmwareHeaderBytes - kBootHeaderBytes;
    // Marks the memory as holding no bootable image until the body is verified.
    std::uint8_t unfinished[kBootHeaderBytes] = {0xC0, 0, 0, 0, 0, 0x01, 0xA0, 0x00};
    vz::writeLe16(unfinished + 1, static_cast<std::uint32_t>(vendor));
    vz::writeLe16(unfinished + 3, static_cast<std::uint32_t>(product));
    UpdateRunning running(device);
    for (int attempt = 0; attempt < kFirmwareAttempts; ++attempt) {
        if (!writeChunks(device, 0, unfinished, kBootHeaderBytes) ||
            !writeChunks(device, kBootHeaderBytes, boot + kBootHeaderBytes, bodyLength) ||
            !readBackMatches(device, kBootHeaderBytes, boot + kBootHeaderBytes, bodyLength))
            continue;
        if (writeChunks(device, 0, boot, kBootHeaderBytes))
            return LIVESCAN_SUCCESS;
    }
    return LIVESCAN_ERROR_DEVICE_ACCESS;
}

} // namespace scancore
