// The extended device exports: default attribute blocks, hardware and product
// information, the device's user and reserved memory, the sensor read-out window,
// unprocessed frames and the firmware update.
#include "scancore/driver/attributes.h"
#include "scancore/driver/capture.h"
#include "scancore/driver/frame_pipeline.h"
#include "scancore/driver/device_info.h"
#include "scancore/driver/device_memory.h"
#include "scancore/driver/device_session.h"
#include "scancore/driver/firmware_update.h"

#include "platform/le_bytes.h"

#include <cstring>

namespace scancore {
namespace {

// -5 when not open, else the channel check's code.
int openChannel(int ch) {
    DeviceSession& d = session();
    if (!d.isOpen() || !d.device)
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    return channelCheck(ch);
}

bool alphanumeric(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

ScanProductInfo productInfoFromBlock(const std::uint8_t* b) {
    ScanProductInfo info{};
    for (int i = 0; i < 16 && alphanumeric(b[i]); ++i)
        info.name[i] = static_cast<char>(b[i]);
    const int year = vz::readLe16(b + 16), month = b[18], day = b[19];
    if (year >= 2008 && year <= 2199 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        info.year = static_cast<unsigned short>(year);
        info.month = static_cast<unsigned char>(month);
        info.day = static_cast<unsigned char>(day);
    }
    if (alphanumeric(b[20]) && alphanumeric(b[21])) {
        info.code[0] = static_cast<char>(b[20]);
        info.code[1] = static_cast<char>(b[21]);
    }
    return info;
}

namespace {

int memoryAccess(int ch, MemoryArea area, int offset, std::uint8_t* data, int length, bool write) {
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return rc;
    ScanDevice& device = *session().device;
    return write ? writeDeviceMemory(device, area, offset, data, length)
                 : readDeviceMemory(device, area, offset, data, length);
}

} // namespace
} // namespace scancore

using namespace scancore;

extern "C" {

VZ_EXPORT int VZ_CALL ZEVA_GetDefaultAttr(int ch, unsigned char* block, int which) {
    if (!block)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    return readDefaultBlock(*session().device, which != 0, block) ? LIVESCAN_SUCCESS
                                                                 : fail(LIVESCAN_ERROR_DEVICE_ACCESS);
}

VZ_EXPORT int VZ_CALL ZEVA_SetDefaultAttr(int ch, const unsigned char* block, int which) {
    if (!block)
        return 0;
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    DeviceSession& d = session();
    if (!d.device->writeRequest(kRequestDefaultAttributes, which != 0 ? 1 : 0, 0, block, kDefaultBlockBytes))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    vz::LockGuard guard(d.attributeLock);
    d.attributes.current = attributesFromBlock(block);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL ZEVA_SetAlg(int ch, const unsigned char* flags) {
    if (!flags)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    session().algorithm = flags[0] & 1;
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL ZEVA_GetHardwareInfo(int ch, unsigned char* block) {
    if (!block)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    HardwareInfo info;
    if (int rc = readHardwareInfo(*session().device, info); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    std::memcpy(block, info.bytes, sizeof info.bytes);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL ZEVA_GetProductInfo(int ch, ScanProductInfo* info) {
    if (!info)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    std::uint8_t block[24] = {};
    if (!session().device->readRequest(kRequestProductInfo, 0, 0, block, sizeof block))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    *info = productInfoFromBlock(block);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL ZEVA_GetUserSpace(int ch) {
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    HardwareInfo info;
    if (int rc = readHardwareInfo(*session().device, info); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    return userAreaBytes(info);
}

VZ_EXPORT int VZ_CALL ZEVA_ReadUserData(int ch, unsigned char* buffer, int offset, int length) {
    return record(memoryAccess(ch, MemoryArea::User, offset, buffer, length, false));
}

VZ_EXPORT int VZ_CALL ZEVA_WriteUserData(int ch, const unsigned char* buffer, int offset, int length) {
    return record(memoryAccess(ch, MemoryArea::User, offset, const_cast<unsigned char*>(buffer), length, true));
}

VZ_EXPORT int VZ_CALL ZEVA_ReadReserved(int ch, unsigned char* buffer, int offset, int length) {
    return record(memoryAccess(ch, MemoryArea::Reserved, offset, buffer, length, false));
}

VZ_EXPORT int VZ_CALL ZEVA_WriteReserved(int ch, const unsigned char* buffer, int offset, int length) {
    return record(memoryAccess(ch, MemoryArea::Reserved, offset, const_cast<unsigned char*>(buffer), length, true));
}

VZ_EXPORT int VZ_CALL ZEVA_AccessImageSize(int ch, int* x, int* y, int* width, int* height, int read) {
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    return record(accessImageSize(ch, x, y, width, height, read != 0));
}

// The engine frame as it arrives: engine width x height bytes, as ZEVA_GetFPRawSize tells.
VZ_EXPORT int VZ_CALL ZEVA_GetFPRawData(int ch, unsigned char* buffer) {
    if (!buffer)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = openChannel(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    DeviceSession& d = session();
    vz::LockGuard guard(d.frameWorkLock);
    const FrameSize engine = d.engineSize;
    const std::size_t bytes = static_cast<std::size_t>(engine.width) * engine.height;
    return record(grabFrame(ch, buffer, bytes, FrameReader::Raw));
}

VZ_EXPORT int VZ_CALL ZEVA_GetFPRawSize(int ch, int* width, int* height) {
    if (!session().isOpen() || !session().device)
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (!width || !height)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    DeviceSession& d = session();
    vz::LockGuard guard(d.frameWorkLock);
    if (accessImageSize(ch, nullptr, nullptr, nullptr, nullptr, true) != LIVESCAN_SUCCESS)
        return fail(LIVESCAN_ERROR_DEVICE_DENIED);
    // The window as the sensor sends it, which is what ZEVA_GetFPRawData delivers (672 x 672
    // on a calibrated scanner, not the 640 x 640 the read-out request reports).
    const FrameSize engine = d.engineSize;
    *width = engine.width;
    *height = engine.height;
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL ZEVA_UpdateFirmware(int ch, const unsigned char* image, int length) {
    DeviceSession& d = session();
    if (!image || length <= 0 || !d.device)
        return fail(LIVESCAN_ERROR_PARAMETER);
    return record(updateFirmware(*d.device, image, length));
}

// The same functions under the standard-style names.
VZ_EXPORT int VZ_CALL LIVESCAN_GetProductInfo(int ch, ScanProductInfo* info) { return ZEVA_GetProductInfo(ch, info); }
VZ_EXPORT int VZ_CALL LIVESCAN_GetUserSpace(int ch) { return ZEVA_GetUserSpace(ch); }
VZ_EXPORT int VZ_CALL LIVESCAN_ReadUserData(int ch, unsigned char* buffer, int offset, int length) {
    return ZEVA_ReadUserData(ch, buffer, offset, length);
}
VZ_EXPORT int VZ_CALL LIVESCAN_WriteUserData(int ch, const unsigned char* buffer, int offset, int length) {
    return ZEVA_WriteUserData(ch, buffer, offset, length);
}

} // extern "C"
