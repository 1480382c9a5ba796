// The interface surface: the export set, argument and state errors, texts.
#include "adapters/camscan/tests/camscan_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

using namespace camscan::testing;

// Reads the dynamic symbol table of the built library with nm and compares it as a set, so an
// extra visible symbol fails the test just as a missing one does.
TEST(CamscanExportSet, ExactlyTheTwentyTwoLiveScanNames)
{
    const std::string command = std::string("nm -D --defined-only ") + builtCamscanFile();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::set<std::string> exported;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        char type = 0;
        char name[400] = {};
        // Skips the address, then takes the type letter and the name; 399 characters plus the
        // terminator fill the 400 bytes. Lines without all three columns are ignored.
        if (std::sscanf(line, "%*s %c %399s", &type, name) == 2)
            exported.insert(name);
    }
    // A nonzero status means that nm failed, and the collected names would then prove nothing.
    ASSERT_EQ(pclose(pipe), 0);
    std::set<std::string> expected;
// Turns each listed name into a string with the prefix, so Init becomes "LIVESCAN_Init".
#define CAMSCAN_EXPECTED_NAME(name) expected.insert("LIVESCAN_" #name);
    CAMSCAN_EXPORT_NAMES(CAMSCAN_EXPECTED_NAME)
#undef CAMSCAN_EXPECTED_NAME
    EXPECT_EQ(expected.size(), 22u);
    EXPECT_EQ(exported, expected);
}

// The arguments are otherwise valid, so the refusal can come only from the missing Init.
TEST_F(CamscanTest, EveryChannelCallRefusesBeforeInit)
{
    int a = 0, b = 0, c = 0, d = 0;
    // Sixteen bytes are enough because a refused read writes nothing; a real frame would need
    // 409600.
    unsigned char image[16] = {};
    EXPECT_EQ(api().GetChannelCount(), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().SetBright(0, 10), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().SetContrast(0, 10), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().GetBright(0, &a), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().GetContrast(0, &a), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().GetMaxImageSize(0, &a, &b), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().GetCaptWindow(0, &a, &b, &c, &d), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().SetCaptWindow(0, 0, 0, 640, 640), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().BeginCapture(0), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().EndCapture(0), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().GetFPRawData(0, image), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(api().IsSupportCaptWindow(0), LIVESCAN_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(sdk().calls("GetRawData"), 0);
}

// After Init the channel count is 1: -1 tests the lower bound, 1 the first number past the end.
// Both get the "not initialised" code, although a separate text exists for an invalid channel.
TEST_F(CamscanTest, ChannelsOtherThanZeroAreNotInitialised)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    int a = 0, b = 0, c = 0, d = 0;
    unsigned char image[16] = {};
    for (int ch : {-1, 1, 2}) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(api().SetBright(ch, 10), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().SetContrast(ch, 10), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().GetBright(ch, &a), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().GetContrast(ch, &a), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().GetMaxImageSize(ch, &a, &b), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().GetCaptWindow(ch, &a, &b, &c, &d), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().SetCaptWindow(ch, 0, 0, 640, 640), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().BeginCapture(ch), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().EndCapture(ch), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().GetFPRawData(ch, image), LIVESCAN_ERROR_NOT_INITIALIZED);
        EXPECT_EQ(api().IsSupportCaptWindow(ch), LIVESCAN_ERROR_NOT_INITIALIZED);
    }
    EXPECT_EQ(sdk().calls("GetRawData"), 0);
}

// Init comes first because the channel check precedes the pointer check; without it most of these
// calls would report "not initialised".
TEST_F(CamscanTest, NullPointersAreBadParameters)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    // -7 is a value none of these calls would store, so a partial write shows up. All pointers of
    // a call are checked before the first one is written.
    int a = -7, b = -7, c = -7, d = -7;
    EXPECT_EQ(api().GetBright(0, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetContrast(0, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetMaxImageSize(0, nullptr, &b), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetMaxImageSize(0, &a, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetCaptWindow(0, nullptr, &b, &c, &d), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetCaptWindow(0, &a, nullptr, &c, &d), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetCaptWindow(0, &a, &b, nullptr, &d), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetCaptWindow(0, &a, &b, &c, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetFPRawData(0, nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetDesc(nullptr), LIVESCAN_ERROR_PARAMETER);
    EXPECT_EQ(api().GetErrorInfo(-1, nullptr), LIVESCAN_ERROR_PARAMETER);
    // Nothing was written through the pointers that were given.
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, -7);
    EXPECT_EQ(c, -7);
    EXPECT_EQ(d, -7);
    // The null image is refused before the camera is asked for a frame.
    EXPECT_EQ(sdk().calls("GetRawData"), 0);
}

// Only the size of a requested window counts. Its position is ignored, so even -5, 700 is accepted
// with 640 x 640, while a size off by one is refused.
TEST_F(CamscanTest, OneFixedWindowOfSixHundredFortySquare)
{
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    EXPECT_EQ(api().GetChannelCount(), 1);
    // The position starts at -1 so that the expected 0 proves a write.
    int w = 0, h = 0, x = -1, y = -1;
    EXPECT_EQ(api().GetMaxImageSize(0, &w, &h), LIVESCAN_SUCCESS);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 640);
    // Reset so that the next call has to store the sizes itself.
    w = h = 0;
    EXPECT_EQ(api().GetCaptWindow(0, &x, &y, &w, &h), LIVESCAN_SUCCESS);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 640);

    struct Window { int x, y, width, height, result; };
    for (const Window& c : {Window{0, 0, 640, 640, 1}, Window{10, 10, 640, 640, 1}, Window{-5, 700, 640, 640, 1},
                            Window{0, 0, 639, 640, -1}, Window{0, 0, 640, 641, -1}, Window{0, 0, 400, 400, -1},
                            Window{0, 0, 0, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        EXPECT_EQ(api().SetCaptWindow(0, c.x, c.y, c.width, c.height), c.result);
    }
    // A refused window changes nothing.
    EXPECT_EQ(api().GetCaptWindow(0, &x, &y, &w, &h), LIVESCAN_SUCCESS);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 640);
}

// The setup and preview answers do not depend on Init and are checked on both sides of it, while
// the window query and the capture calls need a valid channel.
TEST_F(CamscanTest, CapabilitiesAndUnimplementedCalls)
{
    EXPECT_EQ(api().IsSupportSetup(), 0);
    EXPECT_EQ(api().IsSupportPreview(), 0);
    EXPECT_EQ(api().Setup(), LIVESCAN_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(api().GetVersion(), 100);
    ASSERT_EQ(api().Init(), LIVESCAN_SUCCESS);
    // The preview calls must leave these values alone, since they return without using their
    // arguments.
    int w = -7, h = -7;
    unsigned char data[16] = {};
    EXPECT_EQ(api().IsSupportCaptWindow(0), 1);
    EXPECT_EQ(api().BeginCapture(0), 1);
    EXPECT_EQ(api().EndCapture(0), 1);
    EXPECT_EQ(api().IsSupportSetup(), 0);
    EXPECT_EQ(api().IsSupportPreview(), 0);
    EXPECT_EQ(api().Setup(), LIVESCAN_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(api().GetPreviewImageSize(0, &w, &h), LIVESCAN_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(api().GetPreviewData(0, data), LIVESCAN_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
}

// Runs without Init because error texts need no camera. -6 is both the result for a code without a
// text and itself such a code; the gaps around the table, such as 0, 2, -8 and -103, behave the
// same way.
TEST_F(CamscanTest, ErrorTextsByCode)
{
    struct Case { int code; const char* text; int result; };
    const Case cases[] = {
        {1, "调用成功!", 1},
        {-1, "给定函数的参数有错误!", 1},
        {-2, "没有分配到足够的内存!", 1},
        {-3, "调用函数的功能没有实现!", 1},
        {-4, "初始化的时候，检测到设备不存在!", 1},
        {-5, "设备未初始化!", 1},
        {-7, "没有授权!", 1},
        {-101, "无效的通道号!", 1},
        {-102, "非法采集区域!", 1},
        {-6, "非法错误号!", -6},
        {0, "非法错误号!", -6},
        {2, "非法错误号!", -6},
        {-8, "非法错误号!", -6},
        {-103, "非法错误号!", -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        char text[LIVESCAN_ERROR_TEXT_SIZE];
        // Filled with a nonzero byte so that the zeros expected behind the text must come from the
        // call.
        std::memset(text, 0x7F, sizeof text);
        EXPECT_EQ(api().GetErrorInfo(c.code, text), c.result);
        EXPECT_STREQ(text, c.text);
        // The whole buffer is cleared behind the text.
        for (std::size_t i = std::strlen(c.text); i < sizeof text; ++i)
            ASSERT_EQ(text[i], 0) << "at " << i;
    }
}

// The description is looked up without Init too. Its length is checked first, so the terminator is
// known to lie inside the buffer before the rest is compared with zero.
TEST_F(CamscanTest, DescriptionNamesTheStandardAndFillsTheBuffer)
{
    char text[LIVESCAN_DESC_TEXT_SIZE];
    std::memset(text, 0x7F, sizeof text);
    EXPECT_EQ(api().GetDesc(text), LIVESCAN_SUCCESS);
    const std::size_t length = std::strlen(text);
    ASSERT_LT(length, sizeof text);
    EXPECT_NE(std::string(text).find("GA/T 626.1-2010"), std::string::npos);
    for (std::size_t i = length; i < sizeof text; ++i)
        ASSERT_EQ(text[i], 0) << "at " << i;
}
