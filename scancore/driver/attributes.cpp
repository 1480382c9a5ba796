#include "scancore/driver/attributes.h"

#include "scancore/imaging/block_map.h"

#include "platform/le_bytes.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstring>

namespace scancore {
namespace {

// How each attribute travels: its requests, its field and its range. Exposure is a 16-bit
// value sent as data and read as two bytes; the others go in the request's value word
// and come back as one byte.
struct AttributeRow {
    std::uint8_t setRequest, getRequest;
    bool wide;
    short ScanImageAttrib::*value;
    int (*minimum)(const ScanAttribRange&);
    int (*maximum)(const ScanAttribRange&);
};

const AttributeRow kRows[] = {
    {kRequestSetExposure, kRequestGetExposure, true, &ScanImageAttrib::exposure,
     [](const ScanAttribRange& r) -> int { return r.exposureMin; },
     [](const ScanAttribRange& r) -> int { return r.exposureMax; }},
    {kRequestSetContrast, kRequestGetContrast, false, &ScanImageAttrib::contrast,
     [](const ScanAttribRange& r) -> int { return r.contrastMin; },
     [](const ScanAttribRange& r) -> int { return r.contrastMax; }},
    {kRequestSetBrightness, kRequestGetBrightness, false, &ScanImageAttrib::brightness,
     [](const ScanAttribRange& r) -> int { return r.brightnessMin; },
     [](const ScanAttribRange& r) -> int { return r.brightnessMax; }},
    {kRequestSetFrameRate, kRequestGetFrameRate, false, &ScanImageAttrib::frameRate,
     [](const ScanAttribRange& r) -> int { return r.frameRateMin; },
     [](const ScanAttribRange& r) -> int { return r.frameRateMax; }},
};

const AttributeRow& rowOf(Attribute which) { return kRows[static_cast<int>(which)]; }

bool writeValue(ScanDevice& device, const AttributeRow& row, int value) {
    if (row.wide) {
        std::uint8_t data[2];
        vz::writeLe16(data, static_cast<std::uint32_t>(value));
        return device.writeRequest(row.setRequest, 0, 0, data, 2);
    }
    return device.writeRequest(row.setRequest, static_cast<std::uint16_t>(value));
}

bool readValue(ScanDevice& device, const AttributeRow& row, int& value) {
    std::uint8_t b[2] = {};
    if (!device.readRequest(row.getRequest, 0, 0, b, row.wide ? 2 : 1))
        return false;
    value = row.wide ? vz::readLe16Signed(b) : b[0];
    return true;
}

short clampTo(short v, int lo, int hi) {
    if (v < lo)
        return static_cast<short>(lo);
    if (v > hi && hi >= lo)
        return static_cast<short>(hi);
    return v;
}

} // namespace

short& attributeValue(ScanImageAttrib& values, Attribute which) { return values.*rowOf(which).value; }
int attributeMinimum(const ScanAttribRange& range, Attribute which) { return rowOf(which).minimum(range); }
int attributeMaximum(const ScanAttribRange& range, Attribute which) { return rowOf(which).maximum(range); }

bool sendAttribute(Attribute which, int value) {
    DeviceSession& d = session();
    vz::LockGuard guard(d.attributeLock);
    const AttributeRow& row = rowOf(which);
    if (!d.device || !writeValue(*d.device, row, value))
        return false;
    d.attributes.current.*row.value = static_cast<short>(value);
    d.dialog.notify(static_cast<int>(which), value);
    return true;
}

bool readAttribute(Attribute which, int& value) {
    DeviceSession& d = session();
    vz::LockGuard guard(d.attributeLock);
    return d.device && readValue(*d.device, rowOf(which), value);
}

ScanImageAttrib currentAttributes() {
    vz::LockGuard guard(session().attributeLock);
    return session().attributes.current;
}

ScanAttribRange attributeRanges() {
    vz::LockGuard guard(session().attributeLock);
    return session().attributes.range;
}

bool readAttributeRanges(ScanDevice& device, ScanAttribRange& range) {
    std::uint8_t b[18] = {};
    if (!device.readRequest(kRequestAttribRanges, 0, 0, b, sizeof b))
        return false;
    range = ScanAttribRange{};
    range.frameRateMin = b[0];
    range.frameRateMax = 20;
    range.brightnessMin = vz::readLe16Signed(b + 2);
    range.brightnessMax = vz::readLe16Signed(b + 4);
    range.contrastMin = vz::readLe16Signed(b + 6);
    range.contrastMax = vz::readLe16Signed(b + 8);
    range.exposureMin = vz::readLe16Signed(b + 10);
    range.exposureMax = vz::readLe16Signed(b + 12);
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
    DeviceSession& d = session();
    vz::LockGuard guard(d.attributeLock);
    ScanDevice* device = d.device.get();
    if (!device)
        return 0;
    AttributeState& a = d.attributes;
    if (explicitChange)
        a.delay = 0;
    for (Attribute which : kAttributes) {
        const AttributeRow& row = rowOf(which);
        short& value = wanted.*row.value;
        if (value == a.current.*row.value)
            continue;
        value = clampTo(value, row.minimum(a.range), row.maximum(a.range));
        if (!writeValue(*device, row, value))
            return 0;
        a.current.*row.value = value;
        d.dialog.notify(static_cast<int>(which), value);
    }
    return 1;
}

bool readAttributes() {
    DeviceSession& d = session();
    vz::LockGuard guard(d.attributeLock);
    if (!d.device)
        return false;
    ScanImageAttrib read{};
    for (Attribute which : kAttributes) {
        int value = 0;
        if (!readValue(*d.device, rowOf(which), value))
            return false;
        attributeValue(read, which) = static_cast<short>(value);
    }
    d.attributes.current = read;
    return true;
}

bool autoAdjustOn() {
    const int c = autoAdjustCountdown();
    return c > 3 || c == -1;
}

int autoAdjustCountdown() {
    vz::LockGuard guard(session().attributeLock);
    return session().attributes.countdown;
}

int autoAdjustMode(int mode) {
    vz::LockGuard guard(session().attributeLock);
    AttributeState& a = session().attributes;
    switch (mode) {
    case 1:
        return autoAdjustOn() ? 1 : 0;
    case 2:
        a.savedCountdown = a.countdown;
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
    vz::LockGuard guard(session().attributeLock);
    AttributeState& a = session().attributes;
    a.countdown = 8;
    if (auto stored = vz::registryDword(kRegistryKey, "AdjustState"))
        a.countdown = static_cast<int>(*stored);
    a.delay = a.countdown != 0 ? 15 : 8;
}

bool saveAttributes() {
    const ScanImageAttrib c = currentAttributes();
    return vz::setRegistryDword(kRegistryKey, "FrameRate", static_cast<std::uint32_t>(c.frameRate)) &&
           vz::setRegistryDword(kRegistryKey, "Brightness", static_cast<std::uint32_t>(c.brightness)) &&
           vz::setRegistryDword(kRegistryKey, "Contrast", static_cast<std::uint32_t>(c.contrast)) &&
           vz::setRegistryDword(kRegistryKey, "Exposure", static_cast<std::uint32_t>(c.exposure)) &&
           vz::setRegistryDword(kRegistryKey, "AdjustState", autoAdjustOn() ? 0xFFFFFFFFu : 0u);
}

void autoAdjustAfterFrame(const std::uint8_t* frame, int width, int height) {
    DeviceSession& d = session();
    vz::LockGuard guard(d.attributeLock);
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
