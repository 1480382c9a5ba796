#include "scancore/driver/adjust_controller.h"

#include "scancore/driver/attributes.h"

#include <algorithm>

namespace scancore {
namespace {

// The dialog's rows are the attribute table's order; anything past it is the frame rate.
Attribute attributeOf(int row) {
    return row >= 0 && row <= 3 ? static_cast<Attribute>(row) : Attribute::FrameRate;
}

bool same(const ScanImageAttrib& a, const ScanImageAttrib& b) {
    return a.frameRate == b.frameRate && a.brightness == b.brightness && a.contrast == b.contrast &&
           a.exposure == b.exposure;
}

} // namespace

std::string AdjustController::text(int id, bool chinese) {
    switch (id) {
    case 1: return chinese ? "属性" : "Properties";
    case 2: return chinese ? "对比度" : "Contrast";
    case 3: return chinese ? "亮度" : "Brightness";
    case 4: return chinese ? "帧率" : "Frame rate";
    case 5: return chinese ? "默认" : "Default";
    case 7: return chinese ? "确定" : "OK";
    case 8: return chinese ? "取消" : "Cancel";
    case 9: return chinese ? "曝光" : "Exposure";
    case 10: return chinese ? "自动调节" : "Automatic adjust";
    case 11: return chinese ? "保存" : "Save";
    default: return {};
    }
}

AdjustController::AdjustController() {
    DeviceSession& d = session();
    vz::LockGuard guard(d.attributeLock);
    opening_ = d.attributes.current;
    d.attributes.opening = opening_;
}

AdjustController::Row AdjustController::row(int index) const {
    const ScanAttribRange r = attributeRanges();
    ScanImageAttrib current = currentAttributes();
    const Attribute which = attributeOf(index);
    Row out;
    out.minimum = attributeMinimum(r, which);
    out.maximum = attributeMaximum(r, which);
    out.page = std::max(1, (out.maximum - out.minimum) / 20);
    out.enabled = out.minimum < out.maximum;
    out.value = attributeValue(current, which);
    return out;
}

int AdjustController::scroll(int index, int value) {
    ScanImageAttrib wanted = currentAttributes();
    attributeValue(wanted, attributeOf(index)) = static_cast<short>(value);
    applyAttributes(wanted, true);
    ScanImageAttrib now = currentAttributes();
    return attributeValue(now, attributeOf(index));
}

int AdjustController::autoAdjustState() const {
    const int countdown = autoAdjustCountdown();
    if (countdown < -1)
        return -1;
    return autoAdjustOn() ? 1 : 0;
}

void AdjustController::setAutoAdjust(bool on) {
    if (on) {
        autoAdjustMode(3);
        autoAdjustMode(-1);
    } else {
        autoAdjustMode(0);
    }
}

bool AdjustController::save() { return saveAttributes(); }

bool AdjustController::restoreDefaults(std::array<int, 4>& shown) {
    DeviceSession& d = session();
    std::uint8_t block[kDefaultBlockBytes] = {};
    if (!d.device || !readDefaultBlock(*d.device, true, block))
        return false;
    ScanImageAttrib wanted = attributesFromBlock(block);
    applyAttributes(wanted, true);
    vz::LockGuard guard(d.attributeLock);
    // Brightness and contrast show the values read when the device was opened.
    shown = {d.attributes.current.exposure, d.attributes.contrastCache, d.attributes.brightCache,
             d.attributes.current.frameRate};
    return true;
}

void AdjustController::restoreOpening() {
    if (same(currentAttributes(), opening_))
        return;
    ScanImageAttrib wanted = opening_;
    applyAttributes(wanted, true);
}

} // namespace scancore
