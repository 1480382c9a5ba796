// rollmix's own engine through its exports: texts in both languages, calling
// order, argument checks.
#include "mosaic/rollmix/rollmix_extras.h"
#include "mosaic/tests/loaded_mosaic.h"
#include "mosaic/tests/roll_generator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace vz::mosaic::testing;

namespace {

// Sets the locale variables for one scope.
class Language {
public:
    // Clears all three variables before setting LC_ALL, so nothing inherited from the shell can
    // influence the lookup while the object lives. The environment belongs to the whole process,
    // so two of these must not overlap on different threads.
    explicit Language(const char* lcAll)
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            // The value is copied because the pointer from getenv may go stale at the next setenv
            // or unsetenv. An unset variable becomes nullopt, which keeps it distinct from one set
            // to an empty text.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        setenv("LC_ALL", lcAll, 1);
    }
    ~Language()
    {
        // Same order as in the constructor: saved_ holds values without names, so the index alone
        // pairs them.
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i) {
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }

private:
    // One entry per variable, in the order LC_ALL, LC_MESSAGES, LANG.
    std::vector<std::optional<std::string>> saved_;
};

// A named array because a string literal cannot itself be a template argument.
constexpr char kRollmix[] = "rollmix";
using Rollmix = LoadedMosaicTest<kRollmix>;

} // namespace

TEST_F(Rollmix, ErrorTextsInChineseAndEnglish)
{
    struct Case {
        int code;
        const char* chinese;
        const char* english;
        // 1 for a code that has a text of its own, -6 for any other listed here. The buffer is
        // filled in both cases: -6 and -50 give the same text, but -6 returns 1 and -50 returns
        // -6.
        int result;
    } cases[] = {
        {-1, "参数错误", "Invalid parameter", 1},
        {-2, "内存分配失败", "Not enough memory", 1},
        {-3, "功能未实现", "Function isn't achieved", 1},
        {-4, "保留", "Reserved", 1},
        {-5, "保留", "Reserved", 1},
        {-6, "非法的错误号", "Invalid error code", 1},
        {-7, "没有授权", "No authorization", 1},
        {-8, "拼接未初始化", "Not initialized", 1},
        {-101, "未知错误", "Unknow error", 1},
        {-50, "非法的错误号", "Invalid error code", -6},
        {-102, "非法的错误号", "Invalid error code", -6},
        {-103, "非法的错误号", "Invalid error code", -6},
        {0, "非法的错误号", "Invalid error code", -6},
        {1, "非法的错误号", "Invalid error code", -6},
    };
    for (bool chinese : {true, false}) {
        // Both passes use the same loaded library, so a language remembered from the first pass
        // would fail the second.
        Language language(chinese ? "zh_CN.UTF-8" : "en_US.UTF-8");
        for (const Case& c : cases) {
            char text[MOSAIC_ERROR_TEXT_SIZE];
            // Leaves no terminator in the buffer, so the comparison below depends on the call
            // writing its own.
            std::memset(text, 'x', sizeof text);
            EXPECT_EQ(t().GetErrorInfo(c.code, text), c.result) << c.code;
            EXPECT_STREQ(text, chinese ? c.chinese : c.english) << c.code;
        }
    }
    // With a valid buffer code -1 returns 1, so this -1 reports the null pointer.
    EXPECT_EQ(t().GetErrorInfo(-1, nullptr), -1);
}

TEST_F(Rollmix, VersionDescriptionAndExtras)
{
    EXPECT_EQ(t().GetVersion(), 100);
    {
        Language language("C");
        std::vector<char> desc(MOSAIC_DESC_SIZE, 'x');
        EXPECT_EQ(t().GetDesc(desc.data()), 1);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(std::string(desc.data()).rfind("API for image mosaicing of roll fingerprint scanner", 0), 0u);
    }
    {
        Language language("zh_CN.GB18030");
        std::vector<char> desc(MOSAIC_DESC_SIZE, 'x');
        EXPECT_EQ(t().GetDesc(desc.data()), 1);
        // The locale names GB18030, yet the bytes looked for are those of this source's literal:
        // the locale picks the language, not the encoding.
        EXPECT_NE(std::string(desc.data()).find("拼接"), std::string::npos);
    }
    // Unlike GetErrorInfo, a null buffer still counts as success here.
    EXPECT_EQ(t().GetDesc(nullptr), 1);

    auto setAdjust = lib_->module.function<void* (*)(void*)>("SetAdjust");
    ASSERT_NE(setAdjust, nullptr);
    int anything = 0;
    EXPECT_EQ(setAdjust(&anything), &anything);

    // Nothing installed under the engine's name here: no engine.
    auto enginePath = lib_->module.function<int (*)(char*, int, int*)>("GetEngineModulePath");
    ASSERT_NE(enginePath, nullptr);
    // Starts at -1 so that the 0 checked below must have been written by the call. The path is
    // treated the other way round: its old text has to survive.
    int state = -1;
    char path[256] = "unchanged";
    EXPECT_EQ(enginePath(path, sizeof path, &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(enginePath(nullptr, 0, nullptr), 0);
    EXPECT_STREQ(path, "unchanged");
}

TEST_F(Rollmix, CallingOrder)
{
    std::vector<unsigned char> frame(640 * 480, 252), out(640 * 480);
    unsigned char* p = frame.data();
    // Before Init: -8, except the support answers, which hold in every state.
    EXPECT_EQ(t().Close(), -8);
    EXPECT_EQ(t().SetRollMode(1), -8);
    EXPECT_EQ(t().Start(out.data(), 640, 480), -8);
    EXPECT_EQ(t().DoMosaic(p, 640, 480), -8);
    EXPECT_EQ(t().Stop(), -8);
    EXPECT_EQ(t().ImageQuality(p, 640, 480), -8);
    EXPECT_EQ(t().FingerQuality(p, 640, 480), -8);
    EXPECT_EQ(t().ImageEnhance(p, 640, 480, out.data()), -8);
    EXPECT_EQ(t().IsFinger(p, 640, 480), -8);
    for (auto f : {t().IsSupportIdentifyFinger, t().IsSupportImageQuality, t().IsSupportFingerQuality,
                   t().IsSupportImageEnhance, t().IsSupportRollCap})
        EXPECT_EQ(f(), 1);

    ASSERT_EQ(t().Init(), 1);
    // The result is the mode being replaced. The refused 4 leaves 2 in force, which is why the
    // call after it returns 2.
    EXPECT_EQ(t().SetRollMode(2), 3); // 3 at load
    EXPECT_EQ(t().SetRollMode(4), -1);
    EXPECT_EQ(t().SetRollMode(0), 2);
    // DoMosaic without a started capture: no authorization.
    EXPECT_EQ(t().DoMosaic(p, 640, 480), -7);
    EXPECT_EQ(t().IsFinger(p, 640, 480), 0);
    ASSERT_EQ(t().Start(out.data(), 640, 480), 1);
    // The vector started as zeros, so the white comes from Start.
    for (unsigned char v : out)
        ASSERT_EQ(v, 255);
    EXPECT_EQ(t().DoMosaic(p, 640, 480), 0); // nothing on the glass
    EXPECT_EQ(t().Stop(), 1);
    EXPECT_EQ(t().DoMosaic(p, 640, 480), -7);
    EXPECT_EQ(t().Close(), 1);
    EXPECT_EQ(t().Close(), -8);
    // Init again after Close works on fresh state.
    ASSERT_EQ(t().Init(), 1);
    // A second Init without a Close in between also succeeds, and still leaves no capture started.
    ASSERT_EQ(t().Init(), 1);
    EXPECT_EQ(t().DoMosaic(p, 640, 480), -7);
}

TEST_F(Rollmix, SizeRangesPerCall)
{
    ASSERT_EQ(t().Init(), 1);
    // Large enough for the oversized cases too, so the pointers stay valid for each size passed.
    std::vector<unsigned char> big(1281 * 1025, 252), out(1281 * 1025);
    struct Case {
        int width, height;
        int start, quality, isFinger;
    } cases[] = {
        {64, 64, 1, -1, -1},      {63, 64, -1, -1, -1}, {64, 63, -1, -1, -1},
        {1280, 1024, 1, 10, 0},   {1281, 1024, -1, -1, -1}, {1280, 1025, -1, -1, -1},
        {240, 240, 1, 10, -1},    {239, 240, 1, -1, -1},   {256, 360, 1, 10, 0},
        {255, 360, 1, 10, -1},    {256, 359, 1, 10, -1},
    };
    // Each call applies its own limits whatever the others answered: 240x240 is enough for Start
    // and ImageQuality but too small for IsFinger, which needs 256x360. Start is repeated here
    // without a Stop.
    for (const Case& c : cases) {
        EXPECT_EQ(t().Start(out.data(), c.width, c.height), c.start) << c.width << "x" << c.height;
        // A white image: spread and count parts 0, light mean part 10.
        EXPECT_EQ(t().ImageQuality(big.data(), c.width, c.height), c.quality) << c.width << "x" << c.height;
        EXPECT_EQ(t().IsFinger(big.data(), c.width, c.height), c.isFinger) << c.width << "x" << c.height;
    }
    EXPECT_EQ(t().Start(nullptr, 640, 480), -1);
    EXPECT_EQ(t().ImageQuality(nullptr, 640, 480), -1);
    EXPECT_EQ(t().IsFinger(nullptr, 640, 480), -1);
    EXPECT_EQ(t().ImageEnhance(big.data(), 640, 480, nullptr), -1);
    EXPECT_EQ(t().FingerQuality(nullptr, 640, 480), -1);

    ASSERT_EQ(t().Start(out.data(), 640, 480), 1);
    // 320x240 is a size Start would accept; it is refused because it differs from the 640x480 of
    // the running capture.
    EXPECT_EQ(t().DoMosaic(big.data(), 320, 240), -1);
    EXPECT_EQ(t().DoMosaic(nullptr, 640, 480), -1);
}

TEST_F(Rollmix, ImageEnhanceStretchesACopy)
{
    ASSERT_EQ(t().Init(), 1);
    const int w = 320, h = 240;
    std::vector<unsigned char> in(w * h), out(w * h, 0);
    // 76800 pixels over 50 greys give 1536 of each, so both ends of the range are common greys.
    for (int i = 0; i < w * h; ++i)
        in[i] = static_cast<unsigned char>(100 + (i % 50)); // greys 100..149
    const std::vector<unsigned char> original = in;
    ASSERT_EQ(t().ImageEnhance(in.data(), w, h, out.data()), 1);
    EXPECT_EQ(in, original);
    // lo = 90, hi = 149: 100 -> (10 * 210 / 59) + 45 = 80, 149 and up -> 255.
    EXPECT_EQ(out[0], 80);
    // Index 49 holds grey 149, where the formula reaches its top: 59 * 210 / 59 + 45 = 255.
    EXPECT_EQ(out[49], 255);
}

TEST_F(Rollmix, FrameInsideTheRolledAreaLeavesTheOutput)
{
    vz::mosaic::testing::PrintOptions po;
    po.width = 640;
    po.height = 480;
    po.centreY = 240;
    po.halfHeight = 220;
    vz::mosaic::testing::SyntheticPrint print(po);
    const auto roll = vz::mosaic::testing::makeRoll(print);
    ASSERT_EQ(t().Init(), 1);
    std::vector<unsigned char> out(640 * 480);
    ASSERT_EQ(t().Start(out.data(), 640, 480), 1);
    for (int k = 0; k < 12; ++k) {
        // A copy, since the roll is const and DoMosaic is given a writable pointer.
        std::vector<unsigned char> frame = roll.frames[k];
        ASSERT_EQ(t().DoMosaic(frame.data(), 640, 480), 1) << k;
    }
    const std::vector<unsigned char> before = out;
    std::vector<unsigned char> back = roll.frames[6]; // within what was rolled
    // Still 1 although no pixel changes: the result says the frame was accepted, not that the
    // output grew.
    EXPECT_EQ(t().DoMosaic(back.data(), 640, 480), 1);
    EXPECT_EQ(out, before);
}

TEST_F(Rollmix, RollCallsFromTwoThreadsStayConsistent)
{
    // A capture thread stitches while the dialog stops and restarts the roll:
    // every call runs under the library's one lock.
    vz::mosaic::testing::SyntheticPrint print;
    const auto roll = vz::mosaic::testing::makeRoll(print);
    ASSERT_EQ(t().Init(), 1);
    std::vector<unsigned char> out(640 * 640);
    // Started before the thread exists, so the first Stop in the loop below finds a running
    // capture.
    ASSERT_EQ(t().Start(out.data(), 640, 640), 1);
    // The output buffer is written by the stitching thread: the quality is asked of a frame.
    std::vector<unsigned char> rated = roll.frames[roll.frames.size() / 2];
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::thread stitcher([&] {
        std::vector<std::vector<unsigned char>> frames = roll.frames;
        for (int i = 0; !done; ++i) {
            const int r = t().DoMosaic(frames[i % frames.size()].data(), 640, 640);
            // -7 is expected when a frame arrives between Stop and the next Start. Mismatches are
            // counted here and checked after the join.
            if (r != 1 && r != 0 && r != -7)
                ++unexpected;
            // Frames come at the camera's pace; a waiting call gets its turn in between.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(t().Stop(), 1);
        EXPECT_EQ(t().Start(out.data(), 640, 640), 1);
        EXPECT_GE(t().ImageQuality(rated.data(), 640, 640), 0);
    }
    // Must come before the join, as the stitcher loops until it sees this flag.
    done = true;
    // Joined before Close: a frame sent after Close would get -8 and be counted as unexpected. The
    // thread also uses locals of this test by reference.
    stitcher.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(t().Close(), 1);
}
