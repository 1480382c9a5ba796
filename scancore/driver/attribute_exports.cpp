// The attribute exports: thin functions over the attribute table.
#include "scancore/driver/attributes.h"
#include "scancore/driver/capture.h"

using namespace scancore;

namespace {

// The single-value setters send the value unclamped: bright and contrast take 0..255, the
// frame rate its range and only on an open device.
int setAttribute(int ch, Attribute which, int value) {
    DeviceSession& d = session();
    const bool frameRate = which == Attribute::FrameRate;
    if (frameRate && !d.isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    const ScanAttribRange range = attributeRanges();
    const int lo = frameRate ? attributeMinimum(range, which) : 0;
    const int hi = frameRate ? attributeMaximum(range, which) : 255;
    if (value < lo || value > hi)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    return sendAttribute(which, value) ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_DEVICE_ACCESS);
}

int getAttribute(int ch, Attribute which, int* value) {
    if (which == Attribute::FrameRate && !session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (!value)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    return readAttribute(which, *value) ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_DEVICE_ACCESS);
}

} // namespace

extern "C" {

VZ_EXPORT int VZ_CALL LIVESCAN_SetBright(int ch, int bright) { return setAttribute(ch, Attribute::Brightness, bright); }
VZ_EXPORT int VZ_CALL LIVESCAN_SetContrast(int ch, int contrast) {
    return setAttribute(ch, Attribute::Contrast, contrast);
}
VZ_EXPORT int VZ_CALL LIVESCAN_SetFrameRate(int ch, int rate) { return setAttribute(ch, Attribute::FrameRate, rate); }
VZ_EXPORT int VZ_CALL LIVESCAN_GetBright(int ch, int* bright) { return getAttribute(ch, Attribute::Brightness, bright); }
VZ_EXPORT int VZ_CALL LIVESCAN_GetContrast(int ch, int* contrast) {
    return getAttribute(ch, Attribute::Contrast, contrast);
}
VZ_EXPORT int VZ_CALL LIVESCAN_GetFrameRate(int ch, int* rate) { return getAttribute(ch, Attribute::FrameRate, rate); }

VZ_EXPORT int VZ_CALL ZEVA_GetImgAttribRange(int ch, ScanAttribRange* range) {
    DeviceSession& d = session();
    if (!range)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (!d.isOpen() || !d.device)
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    ScanAttribRange read{};
    if (!readAttributeRanges(*d.device, read))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    vz::LockGuard guard(d.attributeLock);
    d.attributes.range = read;
    *range = read;
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL ZEVA_GetImgAttrib(int ch, ScanImageAttrib* attrib) {
    DeviceSession& d = session();
    if (!attrib || !d.device)
        return 0;
    if (channelCheck(ch) != LIVESCAN_SUCCESS)
        return 0;
    if (currentAttributes().frameRate == 0 && !readAttributes())
        return 0;
    *attrib = currentAttributes();
    return 1;
}

VZ_EXPORT int VZ_CALL ZEVA_SetImgAttrib(int ch, ScanImageAttrib* attrib) {
    if (!attrib || channelCheck(ch) != LIVESCAN_SUCCESS)
        return 0;
    return applyAttributes(*attrib, true);
}

VZ_EXPORT int VZ_CALL ZEVA_AutoAdjust(int ch, int mode) { return autoAdjustMode(mode); }

VZ_EXPORT int VZ_CALL LIVESCAN_AutoAdjust(int ch, int mode) { return autoAdjustMode(mode); }

// Black level registers: 96 the level's low byte, 98 its sign in bit 0, 99 latches a write.
// The level 0..256 stands for an offset of level - 128.
VZ_EXPORT int VZ_CALL ZEVA_GetBlackLevel(int ch) {
    DeviceSession& d = session();
    auto engine = d.currentEngine();
    if (!d.isOpen() || !d.device || !engine || engine->hardwareType != 2)
        return fail(LIVESCAN_ERROR_PARAMETER);
    std::uint8_t value = 0, sign = 0;
    if (!d.device->readRequest(kRequestBlackLevel, 0, 96, &value, 1) ||
        !d.device->readRequest(kRequestBlackLevel, 0, 98, &sign, 1))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    int reading = (sign & 1) ? value - 256 : value;
    return reading + 128;
}

VZ_EXPORT int VZ_CALL ZEVA_SetBlackLevel(int ch, int level) {
    DeviceSession& d = session();
    auto engine = d.currentEngine();
    if (!d.isOpen() || !d.device || !engine || engine->hardwareType != 2 || level < 0 || level > 256)
        return 0;
    const int offset = level - 128;
    std::uint8_t value = static_cast<std::uint8_t>(offset & 0xFF), sign = offset < 0 ? 1 : 0, latch = 1;
    if (!d.device->writeRequest(kRequestBlackLevel, 0, 96, &value, 1) ||
        !d.device->writeRequest(kRequestBlackLevel, 0, 98, &sign, 1) ||
        !d.device->writeRequest(kRequestBlackLevel, 0, 99, &latch, 1))
        return 0;
    std::uint8_t block[kDefaultBlockBytes] = {};
    if (readDefaultBlock(*d.device, false, block)) {
        block[11] = static_cast<std::uint8_t>(level > 255 ? 255 : level);
        d.device->writeRequest(kRequestDefaultAttributes, 0, 0, block, kDefaultBlockBytes);
    }
    return 1;
}

} // extern "C"
