#include "mosaic/common/error_texts.h"

#include "mosaic.h"

#include <cstring>

namespace vz::mosaic {
namespace {

// Entry 0 is the reserved range, 1..8 the codes -1..-8, 9..24 the codes -101..-116.
constexpr const char* kRollcamTexts[25] = {
    "系统保留",
    "参数错误,", "内存分配失败", "功能未实现", "保留", "保留", "非法的错误号", "没有授权",
    "拼接未初始化",
    "指纹回滚", "手指拖动造成模糊", "前景太小", "指纹太干", "指纹太湿", "纹线不清晰",
    "core点偏左", "core点偏右", "core点偏上", "core点偏下", "没有core点", "按压位置偏左",
    "按压位置偏右", "按压位置偏上", "按压位置偏下", "不支持平面采集",
};

struct MixText {
    int code;
    const char* chinese;
    const char* english;
};

constexpr MixText kRollmixTexts[] = {
    {-1, "参数错误", "Invalid parameter"},
    {-2, "内存分配失败", "Not enough memory"},
    {-3, "功能未实现", "Function isn't achieved"},
    {-4, "保留", "Reserved"},
    {-5, "保留", "Reserved"},
    {-6, "非法的错误号", "Invalid error code"},
    {-7, "没有授权", "No authorization"},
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
    const MixText* invalid = nullptr;
    for (const MixText& t : kRollmixTexts) {
        if (t.code == MOSAIC_ERROR_BAD_ERROR_CODE)
            invalid = &t;
        if (t.code == code) {
            boundedCopy(text, chinese ? t.chinese : t.english);
            return MOSAIC_ERROR_SUCCESS;
        }
    }
    boundedCopy(text, chinese ? invalid->chinese : invalid->english);
    return MOSAIC_ERROR_BAD_ERROR_CODE;
}

} // namespace vz::mosaic
