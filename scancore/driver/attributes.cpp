#include "scancore/driver/attributes.h"

#include "scancore/driver/block_map.h"
#include "scancore/driver/capture.h"

#include "platform/registry.h"

#include <algorithm>
#include <cstring>

namespace scancore {
namespace {

short word(const std::uint8_t* p) { return static_cast<short>(p[0] | (p[1] << 8)); }

enum Row { kRowExposure = 0, kRowContrast = 1, kRowBrightness = 2, kRowFrameRate = 3 };

void notify(int row, int value) {
    if (auto& tell = driver().attributes.notifyDialog)
        tell(row, value);
}

bool readByte(std::uint8_t request, int& value) {
    ScanDevice* device = driver().device.get();
    std::uint8_t b = 0;
    if (!device || !device->readRequest(request, 0, 0, &b, 1))
        return false;
    value = b;
    return true;
}

} // namespace

bool readAttributeRanges(ScanDevice& device, ScanAttribRange& range) {
    std::uint8_t b[18] = {};
    if (!device.readRequest(kRequestAttribRanges, 0, 0, b, sizeof b))
        return false;
    range = ScanAttribRange{};
    range.frameRateMin = b[0];
    range.frameRateMax = 20;
    range.brightnessMin = word(b + 2);
    range.brightnessMax = word(b + 4);
    range.contrastMin = word(b + 6);
    range.contrastMax = word(b + 8);
    range.exposureMin = word(b + 10);
    range.exposureMax = word(b + 12);
    std::memcpy(range.unused, b + 14, 4);
    return true;
}

ScanAttribRange defaultAttributeRanges(std::uint16_t vendorId, std::uint16_t productId) {
    ScanAttribRange range{};
    range.brightnessMax = 255;
    range.contrastMax = 255;
    bool slow = vendorId == kScannerVendorId && (productId == 0x1008 || productId == 0x100a);
    range.frameRateMin = slow ? 6 : 10;
    range.frameRateMax = slow ? 15 : 20;
    return range;
}

bool readDefaultBlock(ScanDevice& device, bool factory, std::uint8_t* block) {
    return device.readRequest(kRequestDefaultAttributes, factory ? 1 : 0, 0, block, kDefaultBlockBytes);
}

ScanImageAttrib attributesFromBlock(const std::uint8_t* b) {
    return ScanImageAttrib{b[12], b[8], b[9], b[10]};
}

int applyAttributes(ScanImageAttrib& wanted, bool explicitChange) {
    Driver& d = driver();
    ScanDevice* device = d.device.get();
    if (!device)
        return 0;
    AttributeState& a = d.attributes;
    if (explicitChange)
        a.delay = 0;
    auto clamp = [](short v, int lo, int hi) {
        if (v < lo)
            return static_cast<short>(lo);
        if (v > hi && hi >= lo)
            return static_cast<short>(hi);
        return v;
    };
    if (wanted.exposure != a.current.exposure) {
        wanted.exposure = clamp(wanted.exposure, a.range.exposureMin, a.range.exposureMax);
        std::uint8_t data[2] = {static_cast<std::uint8_t>(wanted.exposure),
                                static_cast<std::uint8_t>(wanted.exposure >> 8)};
        if (!device->writeRequest(kRequestSetExposure, 0, 0, data, 2))
            return 0;
        a.current.exposure = wanted.exposure;
        notify(kRowExposure, wanted.exposure);
    }
    if (wanted.contrast != a.current.contrast) {
        wanted.contrast = clamp(wanted.contrast, a.range.contrastMin, a.range.contrastMax);
        if (!device->writeRequest(kRequestSetContrast, static_cast<std::uint16_t>(wanted.contrast)))
            return 0;
        a.current.contrast = wanted.contrast;
        notify(kRowContrast, wanted.contrast);
    }
    if (wanted.brightness != a.current.brightness) {
        wanted.brightness = clamp(wanted.brightness, a.range.brightnessMin, a.range.brightnessMax);
        if (!device->writeRequest(kRequestSetBrightness, static_cast<std::uint16_t>(wanted.brightness)))
            return 0;
        a.current.brightness = wanted.brightness;
        notify(kRowBrightness, wanted.brightness);
    }
    if (wanted.frameRate != a.current.frameRate) {
        wanted.frameRate = clamp(wanted.frameRate, a.range.frameRateMin, a.range.frameRateMax);
        if (!device->writeRequest(kRequestSetFrameRate, static_cast<std::uint16_t>(wanted.frameRate)))
            return 0;
        a.current.frameRate = wanted.frameRate;
        notify(kRowFrameRate, wanted.frameRate);
    }
    return 1;
}

bool readAttributes() {
    Driver& d = driver();
    ScanDevice* device = d.device.get();
    if (!device)
        return false;
    std::uint8_t e[2] = {};
    int contrast = 0, brightness = 0, rate = 0;
    if (!device->readRequest(kRequestGetExposure, 0, 0, e, 2) || !readByte(kRequestGetContrast, contrast) ||
        !readByte(kRequestGetBrightness, brightness) || !readByte(kRequestGetFrameRate, rate))
        return false;
    d.attributes.current = ScanImageAttrib{static_cast<short>(rate), static_cast<short>(brightness),
                                           static_cast<short>(contrast), word(e)};
    return true;
}

bool autoAdjustOn() {
    int c = driver().attributes.countdown;
    return c > 3 || c == -1;
}

int autoAdjustMode(int mode) {
    AttributeState& a = driver().attributes;
    switch (mode) {
    case 1:
        return autoAdjustOn() ? 1 : 0;
    case 2:
        a.savedCountdown = a.countdown;
        a.savedTaken = true;
        a.countdown = 0;
        return 1;
    case 0:
        a.countdown = 0;
        return 1;
    case 3:
        if (a.countdown == 0)
            a.countdown = a.savedCountdown;
        return 1;
    default:
        a.countdown = mode;
        return 1;
    }
}

void loadAdjustState() {
    AttributeState& a = driver().attributes;
    a.countdown = 8;
    if (auto stored = vz::registryDword(kRegistryKey, "AdjustState"))
        a.countdown = static_cast<int>(*stored);
    a.delay = a.countdown != 0 ? 15 : 8;
}

bool saveAttributes() {
    const ScanImageAttrib c = driver().attributes.current;
    return vz::setRegistryDword(kRegistryKey, "FrameRate", static_cast<std::uint32_t>(c.frameRate)) &&
           vz::setRegistryDword(kRegistryKey, "Brightness", static_cast<std::uint32_t>(c.brightness)) &&
           vz::setRegistryDword(kRegistryKey, "Contrast", static_cast<std::uint32_t>(c.contrast)) &&
           vz::setRegistryDword(kRegistryKey, "Exposure", static_cast<std::uint32_t>(c.exposure)) &&
           vz::setRegistryDword(kRegistryKey, "AdjustState", autoAdjustOn() ? 0xFFFFFFFFu : 0u);
}

void autoAdjustAfterFrame(const std::uint8_t* frame, int width, int height) {
    Driver& d = driver();
    AttributeState& a = d.attributes;
    // Unlimited adjustment (-1) runs on every frame.
    if (!(a.countdown > 3 || a.countdown == -1 || a.delay != 0))
        return;
    if (a.countdown != 0 && a.countdown != -1)
        --a.countdown;
    const int level = backgroundLevel(frame, width, height);
    const bool stored = d.post.shading().fromDevice();
    const int low = stored ? 251 : 250, high = stored ? 254 : 253;

    if (a.countdown == 0 || (level > 250 && level != 255)) {
        if (a.delay == 0)
            return;
        if (level < low || level >= high) {
            if (readAttributes()) {
                ScanImageAttrib w = a.current;
                if (level >= high) {
                    w.contrast = static_cast<short>(w.contrast - (stored ? 1 : 2));
                    w.brightness = static_cast<short>(w.brightness - 2);
                } else {
                    const int step = (low - level) / 15 + 1;
                    if (w.contrast < 254 - step)
                        w.contrast = static_cast<short>(w.contrast + step);
                    if (w.brightness < 254 - step)
                        w.brightness = static_cast<short>(w.brightness + 1);
                }
                applyAttributes(w, false);
            }
        }
    } else if (readAttributes()) {
        ScanImageAttrib w = a.current;
        if (level > 253) {
            if (w.contrast > 30)
                --w.contrast;
            if (w.brightness >= 32)
                --w.brightness;
        } else if (level <= 250) {
            const int step = (251 - level) / 15 + 1;
            if (w.contrast < 251 - step)
                w.contrast = static_cast<short>(w.contrast + step);
            if (w.brightness < 251 - step)
                w.brightness = static_cast<short>(w.brightness + step);
        }
        applyAttributes(w, false);
    }
    if (a.delay != 0)
        --a.delay;
}

} // namespace scancore

using namespace scancore;

extern "C" {

VZ_EXPORT int VZ_CALL LIVESCAN_SetBright(int ch, int bright) {
    if (bright < 0 || bright > 255)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    if (!driver().device->writeRequest(kRequestSetBrightness, static_cast<std::uint16_t>(bright)))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    driver().attributes.current.brightness = static_cast<short>(bright);
    notify(kRowBrightness, bright);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetContrast(int ch, int contrast) {
    if (contrast < 0 || contrast > 255)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    if (!driver().device->writeRequest(kRequestSetContrast, static_cast<std::uint16_t>(contrast)))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    driver().attributes.current.contrast = static_cast<short>(contrast);
    notify(kRowContrast, contrast);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetBright(int ch, int* bright) {
    if (!bright)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    return readByte(kRequestGetBrightness, *bright) ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_DEVICE_ACCESS);
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetContrast(int ch, int* contrast) {
    if (!contrast)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    return readByte(kRequestGetContrast, *contrast) ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_DEVICE_ACCESS);
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetFrameRate(int ch, int rate) {
    Driver& d = driver();
    if (!d.open)
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (rate < d.attributes.range.frameRateMin || rate > d.attributes.range.frameRateMax)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    if (!d.device->writeRequest(kRequestSetFrameRate, static_cast<std::uint16_t>(rate)))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    d.attributes.current.frameRate = static_cast<short>(rate);
    notify(kRowFrameRate, rate);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetFrameRate(int ch, int* rate) {
    if (!driver().open)
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (!rate)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    return readByte(kRequestGetFrameRate, *rate) ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_DEVICE_ACCESS);
}

VZ_EXPORT int VZ_CALL ZEVA_GetImgAttribRange(int ch, ScanAttribRange* range) {
    Driver& d = driver();
    if (!range)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (!d.open || !d.device)
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    ScanAttribRange read{};
    if (!readAttributeRanges(*d.device, read))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    d.attributes.range = read;
    *range = read;
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL ZEVA_GetImgAttrib(int ch, ScanImageAttrib* attrib) {
    Driver& d = driver();
    if (!attrib || !d.device)
        return 0;
    if (channelCheck(ch) != LIVESCAN_SUCCESS)
        return 0;
    if (d.attributes.current.frameRate == 0 && !readAttributes())
        return 0;
    *attrib = d.attributes.current;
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
    Driver& d = driver();
    auto engine = d.currentEngine();
    if (!d.open || !d.device || !engine || engine->hardwareType != 2)
        return fail(LIVESCAN_ERROR_PARAMETER);
    std::uint8_t value = 0, sign = 0;
    if (!d.device->readRequest(kRequestBlackLevel, 0, 96, &value, 1) ||
        !d.device->readRequest(kRequestBlackLevel, 0, 98, &sign, 1))
        return fail(LIVESCAN_ERROR_DEVICE_ACCESS);
    int reading = (sign & 1) ? value - 256 : value;
    return reading + 128;
}

VZ_EXPORT int VZ_CALL ZEVA_SetBlackLevel(int ch, int level) {
    Driver& d = driver();
    auto engine = d.currentEngine();
    if (!d.open || !d.device || !engine || engine->hardwareType != 2 || level < 0 || level > 256)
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
