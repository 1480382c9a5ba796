#include "scancore/driver/error_text.h"

#include "platform/device_error_texts.h"

namespace scancore {
namespace {

struct Entry {
    int code;
    const char* english;
    const char* chinese;
};

// The codes whose meaning is the driver's own. The two tables differ at -101 and -103
// on purpose: both are what hosts have always seen.
constexpr Entry kOwnTexts[] = {
    {-4, "Device not found", "设备不存在"},
    {-5, "Device not initialized", "设备未初始化"},
    {-101, "Device access denied", "未知错误"},
    {-102, "Device access error", "设备访问错误"},
    {-103, "DirectShow initialization failed", "没有足够USB带宽"},
};

const Entry* findOwn(int code) {
    for (const Entry& e : kOwnTexts)
        if (e.code == code)
            return &e;
    return nullptr;
}

} // namespace

bool errorTextKnown(int code) { return vz::sharedDeviceErrorText(code) || findOwn(code); }

const char* errorText(int code, bool chinese) {
    if (const Entry* e = findOwn(code))
        return chinese ? e->chinese : e->english;
    const vz::DeviceErrorText* shared = vz::sharedDeviceErrorText(code);
    if (!shared)
        shared = vz::sharedDeviceErrorText(-6);
    return chinese ? shared->chinese : shared->english;
}

const char* description(bool chinese, bool standardImageSize) {
    if (!chinese)
        return "API for image capturing of live scan device";
    return standardImageSize ? "活体指纹采集设备应用程序接口, 符合公安部标准 GA/T 626.1-2010. "
                             : "活体指纹采集设备应用程序接口.";
}

} // namespace scancore
