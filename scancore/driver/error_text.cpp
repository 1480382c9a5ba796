#include "scancore/driver/error_text.h"

#include "platform/device_error_texts.h"

namespace scancore {
namespace {

// The codes whose meaning is the driver's own. The two tables differ at -101 and -103
// on purpose: both are what hosts have always seen.
constexpr vz::DeviceErrorText kOwnTexts[] = {
    {-4, "设备不存在", "Device not found"},
    {-5, "设备未初始化", "Device not initialized"},
    {-101, "未知错误", "Device access denied"},
    {-102, "设备访问错误", "Device access error"},
    {-103, "没有足够USB带宽", "DirectShow initialization failed"},
};

const vz::DeviceErrorText* find(int code) {
    for (const vz::DeviceErrorText& e : kOwnTexts)
        if (e.code == code)
            return &e;
    return vz::sharedDeviceErrorText(code);
}

} // namespace

bool errorTextKnown(int code) { return find(code) != nullptr; }

const char* errorText(int code, bool chinese) {
    const vz::DeviceErrorText* e = find(code);
    if (!e)
        e = vz::sharedDeviceErrorText(-6);
    return chinese ? e->chinese : e->english;
}

const char* description(bool chinese, bool standardImageSize) {
    if (!chinese)
        return "API for image capturing of live scan device";
    return standardImageSize ? "活体指纹采集设备应用程序接口, 符合公安部标准 GA/T 626.1-2010. "
                             : "活体指纹采集设备应用程序接口.";
}

} // namespace scancore
