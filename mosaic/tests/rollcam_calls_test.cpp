// rollcam through its exports, loaded the way hosts load it: texts, calling
// order, argument checks.
#include "mosaic/tests/loaded_mosaic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace vz::mosaic::testing;

namespace {

constexpr char kRollcam[] = "rollcam";
using Rollcam = LoadedMosaicTest<kRollcam>;

std::string text(const MosaicTable& t, int code, int* result = nullptr)
{
    char buffer[MOSAIC_ERROR_TEXT_SIZE];
    std::memset(buffer, 'x', sizeof buffer);
    const int r = t.GetErrorInfo(code, buffer);
    if (result)
        *result = r;
    // Zero-padded to the end of the buffer.
    for (std::size_t i = std::strlen(buffer); i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '\0') << "code " << code << " byte " << i;
    return buffer;
}

} // namespace

TEST_F(Rollcam, ErrorTextsForEveryCode)
{
    struct Case {
        int code;
        const char* text;
        int result;
    } cases[] = {
        {-1, "参数错误,", 1}, {-2, "内存分配失败", 1}, {-3, "功能未实现", 1},
        {-4, "保留", 1}, {-5, "保留", 1}, {-6, "非法的错误号", 1}, {-7, "没有授权", 1},
        {-8, "拼接未初始化", 1}, {-9, "系统保留", 1}, {-50, "系统保留", 1},
        {-100, "系统保留", 1}, {-101, "指纹回滚", 1}, {-102, "手指拖动造成模糊", 1},
        {-103, "前景太小", 1}, {-104, "指纹太干", 1}, {-105, "指纹太湿", 1},
        {-106, "纹线不清晰", 1}, {-107, "core点偏左", 1}, {-108, "core点偏右", 1},
        {-109, "core点偏上", 1}, {-110, "core点偏下", 1}, {-111, "没有core点", 1},
        {-112, "按压位置偏左", 1}, {-113, "按压位置偏右", 1}, {-114, "按压位置偏上", 1},
        {-115, "按压位置偏下", 1}, {-116, "不支持平面采集", 1},
        {0, "非法的错误号", -6}, {5, "非法的错误号", -6}, {1, "非法的错误号", -6},
        {-117, "非法的错误号", -6}, {INT_MIN, "非法的错误号", -6},
    };
    for (const Case& c : cases) {
        int result = 0;
        EXPECT_EQ(text(t(), c.code, &result), c.text) << c.code;
        EXPECT_EQ(result, c.result) << c.code;
    }
    EXPECT_EQ(t().GetErrorInfo(-1, nullptr), -1);
}

TEST_F(Rollcam, VersionAndDescription)
{
    EXPECT_EQ(t().GetVersion(), 100);
    std::vector<char> desc(MOSAIC_DESC_SIZE, 'x');
    EXPECT_EQ(t().GetDesc(desc.data()), 1);
    EXPECT_STREQ(desc.data(), "活体指纹图像拼接动态库, 公安部GA/T 626.2-2010 标准");
    EXPECT_EQ(desc.back(), '\0');
}

TEST_F(Rollcam, EverythingButTextsNeedsInit)
{
    std::vector<unsigned char> img(640 * 480, 255), out(640 * 480);
    unsigned char* p = img.data();
    const int results[] = {
        t().Close(), t().IsSupportIdentifyFinger(), t().IsSupportImageQuality(),
        t().IsSupportFingerQuality(), t().IsSupportImageEnhance(), t().IsSupportRollCap(),
        t().SetRollMode(1), t().Start(out.data(), 640, 480), t().DoMosaic(p, 640, 480),
        t().Stop(), t().ImageQuality(p, 640, 480), t().FingerQuality(p, 640, 480),
        t().ImageEnhance(p, 640, 480, out.data()), t().IsFinger(p, 640, 480),
    };
    for (int r : results)
        EXPECT_EQ(r, MOSAIC_ERROR_NOT_INIT);
}

TEST_F(Rollcam, SupportAnswersAndRollMode)
{
    ASSERT_EQ(t().Init(), 1);
    EXPECT_EQ(t().IsSupportIdentifyFinger(), 1);
    EXPECT_EQ(t().IsSupportImageQuality(), 1);
    EXPECT_EQ(t().IsSupportFingerQuality(), 0);
    EXPECT_EQ(t().IsSupportImageEnhance(), 0);
    EXPECT_EQ(t().IsSupportRollCap(), 3);
    EXPECT_EQ(t().SetRollMode(2), 1); // 1 at load
    EXPECT_EQ(t().SetRollMode(4), -1);
    EXPECT_EQ(t().SetRollMode(-1), -1);
    EXPECT_EQ(t().SetRollMode(0), 2); // unchanged by the refused modes
    EXPECT_EQ(t().SetRollMode(1), 0);
}

TEST_F(Rollcam, RollCallsNeedAStartedCapture)
{
    std::vector<unsigned char> frame(640 * 480, 255), out(640 * 480);
    ASSERT_EQ(t().Init(), 1);
    EXPECT_EQ(t().DoMosaic(frame.data(), 640, 480), -8);
    EXPECT_EQ(t().ImageQuality(out.data(), 640, 480), -8);
    EXPECT_EQ(t().FingerQuality(out.data(), 640, 480), -8);
    EXPECT_EQ(t().IsFinger(frame.data(), 640, 480), 0); // needs no capture
    ASSERT_EQ(t().Start(out.data(), 640, 480), 1);
    for (unsigned char p : out)
        ASSERT_EQ(p, 255);
    EXPECT_EQ(t().FingerQuality(out.data(), 640, 480), -3);
    EXPECT_EQ(t().ImageEnhance(frame.data(), 640, 480, out.data()), -3);
    EXPECT_EQ(t().DoMosaic(frame.data(), 640, 480), 0); // no finger
    EXPECT_EQ(t().Stop(), 1);
    EXPECT_EQ(t().DoMosaic(frame.data(), 640, 480), -8);
    EXPECT_EQ(t().ImageQuality(out.data(), 640, 480), -8);
}

TEST_F(Rollcam, BadImageArgumentsAreRefused)
{
    std::vector<unsigned char> frame(640 * 480, 255), out(640 * 480), small(320 * 240, 255);
    ASSERT_EQ(t().Init(), 1);
    struct Case {
        unsigned char* image;
        int width, height;
    } bad[] = {
        {nullptr, 640, 480}, {out.data(), 0, 480}, {out.data(), 640, 0},
        {out.data(), -640, 480}, {out.data(), 70000, 70000}, {out.data(), INT_MAX, 2},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(t().Start(c.image, c.width, c.height), -1) << c.width << "x" << c.height;
        EXPECT_EQ(t().IsFinger(c.image, c.width, c.height), -1) << c.width << "x" << c.height;
    }
    ASSERT_EQ(t().Start(out.data(), 640, 480), 1);
    // A frame must have the geometry of the roll: a smaller one is never read past its end.
    EXPECT_EQ(t().DoMosaic(small.data(), 320, 240), -1);
    EXPECT_EQ(t().DoMosaic(nullptr, 640, 480), -1);
    EXPECT_EQ(t().DoMosaic(frame.data(), 640, 479), -1);
    EXPECT_EQ(t().ImageQuality(small.data(), 320, 240), -1);
    EXPECT_EQ(t().ImageQuality(nullptr, 640, 480), -1);
    EXPECT_EQ(t().DoMosaic(frame.data(), 640, 480), 0);
}

TEST_F(Rollcam, CloseAndRefusedStartEndTheCapture)
{
    std::vector<unsigned char> frame(640 * 480, 255), out(640 * 480);
    // Close during a capture: after a new Init nothing runs on the freed planes.
    ASSERT_EQ(t().Init(), 1);
    ASSERT_EQ(t().Start(out.data(), 640, 480), 1);
    ASSERT_EQ(t().Close(), 1);
    ASSERT_EQ(t().Init(), 1);
    EXPECT_EQ(t().ImageQuality(out.data(), 640, 480), -8);
    EXPECT_EQ(t().DoMosaic(frame.data(), 640, 480), -8);
    // A refused second Start ends the first capture.
    ASSERT_EQ(t().Start(out.data(), 640, 480), 1);
    EXPECT_EQ(t().Start(nullptr, 640, 480), -1);
    EXPECT_EQ(t().DoMosaic(frame.data(), 640, 480), -8);
    EXPECT_EQ(t().ImageQuality(out.data(), 640, 480), -8);
}
