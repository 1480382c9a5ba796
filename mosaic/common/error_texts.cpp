#include "mosaic/common/error_texts.h"

#include "mosaic.h"
#include "platform/device_error_texts.h"

#include <cstring>

namespace vz::mosaic {
namespace {

constexpr const char* shared(int code) { return vz::sharedDeviceErrorText(code)->chinese; }

// Entry 0 is the reserved range, 1..8 the codes -1..-8, 9..24 the codes -101..-116.
// The comma after rollcam's -1 text is what its hosts have always been given.
constexpr const char* kRollcamTexts[25] = {
    "系统保留",
    "参数错误,", shared(-2), shared(-3), "保留", "保留", shared(-6), shared(-7),
    "拼接未初始化",
    "指纹回滚", "手指拖动造成模糊", "前景太小", "指纹太干", "指纹太湿", "纹线不清晰",
    "core点偏左", "core点偏右", "core点偏上", "core点偏下", "没有core点", "按压位置偏左",
    "按压位置偏右", "按压位置偏上", "按压位置偏下", "不支持平面采集",
};

// rollmix's texts for the codes whose meaning is its own.
constexpr vz::DeviceErrorText kRollmixTexts[] = {
    {-4, "保留", "Reserved"},
    {-5, "保留", "Reserved"},
    {-8, "拼接未初始化", "Not initialized"},
    {-101, "未知错误", "Unknow error"},
};

void paddedCopy(char* text, const char* source)
{
    std::strncpy(text, source, MOSAIC_ERROR_TEXT_SIZE);
}

void boundedCopy(char* text, const char* source)
{
    std::size_t n = std::strlen(source);
    if (n >= MOSAIC_ERROR_TEXT_SIZE)
        n = MOSAIC_ERROR_TEXT_SIZE - 1;
    std::memcpy(text, source, n);
    text[n] = '\0';
}

} // namespace

int rollcamErrorText(int code, char* text)
{
    if (!text)
        return MOSAIC_ERROR_PARAM;
    int entry = -1;
    if (code <= -1 && code >= -8)
        entry = -code;
    else if (code <= -9 && code >= -100)
        entry = 0;
    else if (code <= -101 && code >= -116)
        entry = -code - 92;
    if (entry < 0) {
        paddedCopy(text, kRollcamTexts[6]);
        return MOSAIC_ERROR_BAD_ERROR_CODE;
    }
    paddedCopy(text, kRollcamTexts[entry]);
    return MOSAIC_ERROR_SUCCESS;
}

int rollmixErrorText(int code, char* text, bool chinese)
{
    if (!text)
        return MOSAIC_ERROR_PARAM;
    const vz::DeviceErrorText* found = vz::sharedDeviceErrorText(code);
    for (const vz::DeviceErrorText& t : kRollmixTexts)
        if (t.code == code)
            found = &t;
    const int result = found ? MOSAIC_ERROR_SUCCESS : MOSAIC_ERROR_BAD_ERROR_CODE;
    if (!found)
        found = vz::sharedDeviceErrorText(MOSAIC_ERROR_BAD_ERROR_CODE);
    boundedCopy(text, chinese ? found->chinese : found->english);
    return result;
}

} // namespace vz::mosaic
