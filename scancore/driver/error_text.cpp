#include "scancore/driver/error_text.h"

namespace scancore {
namespace {

struct Entry {
    int code;
    const char* english;
    const char* chinese;
};

// The two tables differ at -101 and -103 on purpose: both are what hosts have always seen.
constexpr Entry kTexts[] = {
    {-1, "Invalid parameter", "参数错误"},
    {-2, "Not enough memory", "内存分配失败"},
    {-3, "Function isn't achieved", "功能未实现"},
    {-4, "Device not found", "设备不存在"},
    {-5, "Device not initialized", "设备未初始化"},
    {-6, "Invalid error code", "非法的错误号"},
    {-7, "No authorization", "没有授权"},
    {-101, "Device access denied", "未知错误"},
    {-102, "Device access error", "设备访问错误"},
    {-103, "DirectShow initialization failed", "没有足够USB带宽"},
};

const Entry* find(int code) {
    for (const Entry& e : kTexts)
        if (e.code == code)
            return &e;
    return nullptr;
}

} // namespace

bool errorTextKnown(int code) { return find(code) != nullptr; }

const char* errorText(int code, bool chinese) {
    const Entry* e = find(code);
    if (!e)
        e = find(-6);
    return chinese ? e->chinese : e->english;
}

const char* description(bool chinese, bool standardImageSize) {
    if (!chinese)
        return "API for image capturing of live scan device";
    return standardImageSize ? "活体指纹采集设备应用程序接口, 符合公安部标准 GA/T 626.1-2010. "
                             : "活体指纹采集设备应用程序接口.";
}

} // namespace scancore
