// The device exports: connection, counting, attributes, user data and reserved memory.
#include "adapters/scanwire/connection.h"
#include "adapters/scanwire/device_kinds.h"
#include "adapters/scanwire/error_texts.h"
#include "adapters/scanwire/target_binding.h"
#include "adapters/scanwire/usb_devices.h"

#include <cstring>

using namespace scanwire;

namespace {

constexpr int kHighSpeedMbps = 480;
constexpr int kLargestUserValue = 0xFFFF;  // user-data offsets and lengths are 16-bit on the device

bool isOpen() { return connection().open.load(); }
bool scancoreBound() { return scancore().LIVESCAN_Init != nullptr; }

// The pattern of the forwarded calls: scancore's 1 is success, anything else -280.
int forwarded(int rc) { return rc == LIVESCAN_SUCCESS ? succeed() : fail(SCANWIRE_ERROR_BANDWIDTH); }

// The attribute calls: a record, an open connection, the entry point.
template <typename Record, typename Entry>
int attributeCall(Record* record, Entry entry) {
    if (!record)
        return fail(SCANWIRE_ERROR_PARAMETER);
    if (!isOpen() || connection().record.state == SCANWIRE_STATE_CLOSED)
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    if (!entry)
        return fail(SCANWIRE_ERROR_NOT_SUPPORTED);
    return forwarded(entry(0, record));
}

// The calls that leave the last error alone when there is nothing to call.
template <typename Entry, typename... Args>
int quietCall(Entry entry, Args... args) {
    if (!scancoreBound() || !entry)
        return 0;
    if (!isOpen())
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    return forwarded(entry(0, args...));
}

template <typename Buffer, typename Entry>
int userDataCall(Buffer* buffer, int offset, int length, Entry entry) {
    if (!isOpen())
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    if (!entry)
        return fail(SCANWIRE_ERROR_NOT_SUPPORTED);
    // Cut to 16 bits they would name another part of the device's memory.
    if (!buffer || offset < 0 || offset > kLargestUserValue || length < 0 || length > kLargestUserValue)
        return fail(SCANWIRE_ERROR_PARAMETER);
    return forwarded(entry(0, buffer, offset, length));
}

template <typename Buffer, typename Entry>
int reservedCall(Buffer* buffer, int offset, int length, Entry entry) {
    if (!isOpen() || connection().record.state == SCANWIRE_STATE_CLOSED)
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    if (!entry)
        return fail(SCANWIRE_ERROR_NOT_SUPPORTED);
    return forwarded(entry(0, buffer, offset, length));
}

// Calls `body` with the capture thread stopped, so no frame is read meanwhile.
template <typename Body>
int withCaptureStopped(Body body) {
    stopCapture();
    const int rc = body();
    startCapture();
    return rc;
}

int accessSensorWindow(int* x, int* y, int* width, int* height, int read) {
    const auto entry = scancore().ZEVA_AccessImageSize;
    if (!scancoreBound() || !entry || !x || !y || !width || !height)
        return 0;
    if (!isOpen())
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    Connection& c = connection();
    const auto access = [&] {
        const int rc = entry(0, x, y, width, height, read);
        if (rc == LIVESCAN_SUCCESS && read == 0) {
            c.record.width = static_cast<unsigned short>(*width);
            c.record.height = static_cast<unsigned short>(*height);
            c.captureWidth = *width;
            c.captureHeight = *height;
        }
        return rc;
    };
    // Reading the window also updates scancore's frame geometry: never beside a frame read.
    return forwarded(withCaptureStopped(access));
}

__attribute__((destructor)) void detachProcess() {
    if (isOpen())
        closeConnection();
}

} // namespace

extern "C" {

VZ_EXPORT int VZ_CALL Fp_Init(VzWindowId window, const ScanwireRect* rect, ScanwireDeviceRecord* record, int) {
    const bool wasOpen = isOpen();
    const int result = openConnection(window, rect, record);
    const int error = connection().lastError.load();
    // What a failed open or a query opened is closed again; a connection that was
    // already open is left as it is.
    if (!wasOpen && !isOpen())
        closeConnection();
    connection().lastError.store(error);
    return result;
}

VZ_EXPORT int VZ_CALL Fp_Uninit(int) {
    closeConnection();
    return 1;
}

VZ_EXPORT int VZ_CALL Fp_GetDevNum(int kind, unsigned short* list) {
    if (list)
        std::memset(list, 0, SCANWIRE_DEVICE_LIST_SIZE * sizeof *list);
    const auto scanners = presentScanners();
    if (!scanners)
        return fail(SCANWIRE_ERROR_FAILURE);
    int total = 0, ofKind = 0;
    for (const PresentScanner& scanner : *scanners) {
        if (list && total < SCANWIRE_DEVICE_LIST_SIZE)
            list[total] = static_cast<unsigned short>(scanner.kind);
        ++total;
        if (scanner.kind == kind)
            ++ofKind;
    }
    return succeed(kind == SCANWIRE_KIND_QUERY ? total : ofKind);
}

VZ_EXPORT int VZ_CALL Fp_GetUSBType(int selector) {
    if (selector == 1) {
        if (!isOpen())
            return fail(SCANWIRE_ERROR_NOT_OPENED, -1);
        return succeed(connection().fastBus ? 2 : 1);
    }
    const auto scanners = presentScanners();
    if (!scanners)
        return fail(SCANWIRE_ERROR_FAILURE, -1);
    // The bus speed the scanner itself runs at: the open one, else the first present.
    const std::size_t index = isOpen() ? connection().record.index : 0;
    const bool high = index < scanners->size() && (*scanners)[index].speedMbps >= kHighSpeedMbps;
    return succeed(high ? 2 : 1);
}

VZ_EXPORT int VZ_CALL Fp_GetDevAttr(ScanwireDeviceRecord* record) {
    if (!record)
        return fail(SCANWIRE_ERROR_PARAMETER);
    Connection& c = connection();
    if (isOpen()) {
        *record = c.record;
        return succeed();
    }
    const auto row = deviceKindRow(record->kind);
    if (!row)
        return fail(SCANWIRE_ERROR_NO_DEVICE);
    *record = *row;
    c.record = *row;
    return succeed();
}

VZ_EXPORT int VZ_CALL Fp_GetLastError(char* text) {
    const int code = connection().lastError.load();
    if (text) {
        std::strncpy(text, errorText(code), SCANWIRE_ERROR_TEXT_SIZE - 1);
        text[SCANWIRE_ERROR_TEXT_SIZE - 1] = '\0';
    }
    return code;
}

VZ_EXPORT int VZ_CALL Fp_Pause(int pause) {
    Connection& c = connection();
    if (!isOpen() || c.record.state == SCANWIRE_STATE_CLOSED)
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    if (pause) {
        c.pauseCount.fetch_add(1);
    } else {
        if (c.pauseCount.load() == 0)
            return fail(SCANWIRE_ERROR_RUNNING);
        c.pauseCount.fetch_sub(1);
    }
    c.record.state = c.pauseCount.load() > 0 ? SCANWIRE_STATE_PAUSED : SCANWIRE_STATE_RUNNING;
    return succeed();
}

VZ_EXPORT int VZ_CALL Fp_Flush(void) {
    Connection& c = connection();
    if (!isOpen())
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    if (c.record.state != SCANWIRE_STATE_RUNNING)
        return fail(SCANWIRE_ERROR_NOT_SUPPORTED);
    c.handoff.requestBlank();
    return succeed();
}

VZ_EXPORT int VZ_CALL Fp_GetImgAttrib(ScanImageAttrib* attrib) {
    return attributeCall(attrib, scancore().ZEVA_GetImgAttrib);
}

VZ_EXPORT int VZ_CALL Fp_GetImgAttribRange(ScanAttribRange* range) {
    return attributeCall(range, scancore().ZEVA_GetImgAttribRange);
}

VZ_EXPORT int VZ_CALL Fp_SetImgAttrib(ScanImageAttrib* attrib) {
    return attributeCall(attrib, scancore().ZEVA_SetImgAttrib);
}

VZ_EXPORT int VZ_CALL Fp_AutoAdjust(int mode) {
    if (!isOpen())
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    const auto entry = scancore().ZEVA_AutoAdjust;
    if (!entry)
        return fail(SCANWIRE_ERROR_NOT_SUPPORTED);
    const int rc = entry(0, mode);
    return rc >= 0 ? succeed(rc) : fail(SCANWIRE_ERROR_BANDWIDTH);
}

VZ_EXPORT int VZ_CALL Fp_GetUserSpace(void) {
    if (!isOpen())
        return fail(SCANWIRE_ERROR_NOT_OPENED, -1);
    const auto entry = scancore().ZEVA_GetUserSpace;
    if (!entry)
        return fail(SCANWIRE_ERROR_NOT_SUPPORTED, -1);
    const int rc = entry(0);
    return rc >= 0 ? succeed(rc) : fail(SCANWIRE_ERROR_BANDWIDTH, -1);
}

VZ_EXPORT int VZ_CALL Fp_WriteUserData(const unsigned char* buffer, int offset, int length) {
    return userDataCall(buffer, offset, length, scancore().ZEVA_WriteUserData);
}

VZ_EXPORT int VZ_CALL Fp_ReadUserData(unsigned char* buffer, int offset, int length) {
    return userDataCall(buffer, offset, length, scancore().ZEVA_ReadUserData);
}

VZ_EXPORT int VZ_CALL Fp_GetProductInfo(ScanProductInfo* info) {
    if (!isOpen())
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    if (!info)
        return fail(SCANWIRE_ERROR_PARAMETER);
    return forwarded(scancore().ZEVA_GetProductInfo(0, info));
}

VZ_EXPORT int VZ_CALL Fp_ShowAdjDialog1(int, int) {
    if (!isOpen())
        return 0;
    return scancore().LIVESCAN_Setup() == LIVESCAN_SUCCESS ? 1 : 0;
}

VZ_EXPORT int VZ_CALL Fp_ShowAdjDialog(int) { return Fp_ShowAdjDialog1(0, 0); }

VZ_EXPORT int VZ_CALL Fp_AccessImageSize(int* x, int* y, int* width, int* height, int read) {
    return accessSensorWindow(x, y, width, height, read);
}

VZ_EXPORT int VZ_CALL GetRecordExe(void*, void*, void*) { return 0; }

VZ_EXPORT int VZ_CALL Fp_GetDefaultAttr(unsigned char* block, int which) {
    if (!block)
        return 0;
    return quietCall(scancore().ZEVA_GetDefaultAttr, block, which);
}

VZ_EXPORT int VZ_CALL Fp_SetDefaultAttr(const unsigned char* block, int which) {
    if (!block)
        return 0;
    return quietCall(scancore().ZEVA_SetDefaultAttr, block, which);
}

VZ_EXPORT int VZ_CALL Fp_AccessSensorWindow(int* x, int* y, int* width, int* height, int read) {
    return accessSensorWindow(x, y, width, height, read);
}

VZ_EXPORT int VZ_CALL Fp_GetHardwareInfo(unsigned char* block) {
    if (!block)
        return 0;
    return quietCall(scancore().ZEVA_GetHardwareInfo, block);
}

VZ_EXPORT int VZ_CALL Fp_UpdateFirmware(const unsigned char* image, int length) {
    const auto entry = scancore().ZEVA_UpdateFirmware;
    if (!scancoreBound() || !entry)
        return 0;
    // Never behind the capture thread's back, and never without a device.
    if (!isOpen())
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    return forwarded(withCaptureStopped([&] { return entry(0, image, length); }));
}

VZ_EXPORT int VZ_CALL Fp_ReadReserved(unsigned char* buffer, int offset, int length) {
    return reservedCall(buffer, offset, length, scancore().ZEVA_ReadReserved);
}

VZ_EXPORT int VZ_CALL Fp_WriteReserved(const unsigned char* buffer, int offset, int length) {
    return reservedCall(buffer, offset, length, scancore().ZEVA_WriteReserved);
}

} // extern "C"
