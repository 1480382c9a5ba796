/*
 * Looks up fixed texts in a constant table by comparing codes one by one. The returned pointers
 * refer to string literals, so callers copy them and never free them.
 */
#include "adapters/camscan/interface_texts.h"

#include "livescan.h"

namespace camscan {

namespace {

struct CodeText {
    int code;
    const char* text;
};

// A code without a row here, such as 0, makes errorText return null, which the caller turns into
// the unknown-code text.
constexpr CodeText kErrorTexts[] = {
    {LIVESCAN_SUCCESS, "调用成功!"},
    {LIVESCAN_ERROR_PARAMETER, "给定函数的参数有错误!"},
    {LIVESCAN_ERROR_MEMORY, "没有分配到足够的内存!"},
    {LIVESCAN_ERROR_NOT_IMPLEMENTED, "调用函数的功能没有实现!"},
    {LIVESCAN_ERROR_NO_DEVICE, "初始化的时候，检测到设备不存在!"},
    {LIVESCAN_ERROR_NOT_INITIALIZED, "设备未初始化!"},
    {LIVESCAN_ERROR_NO_AUTHORIZATION, "没有授权!"},
    {-101, "无效的通道号!"},
    {-102, "非法采集区域!"},
};

} // namespace

const char* errorText(int code)
{
    for (const CodeText& entry : kErrorTexts)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

const char* unknownErrorText() { return "非法错误号!"; }

const char* descriptionText()
{
    return "vidazo 摄像头模块活体指纹采集驱动, 符合公安部标准 GA/T 626.1-2010 活体指纹图像采集接口, 2010-2026";
}

} // namespace camscan
