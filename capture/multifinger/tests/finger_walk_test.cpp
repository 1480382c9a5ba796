// The walk through the ten fingers: names, position codes, work images and the finger
// that follows a save.
#include "capture/multifinger/finger_walk.h"
#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vz::capture {
namespace {

TEST(MultiFingerWalk, NamesCodesAndImagesFollowTheMainWindowOrder)
{
    const char* names[] = {"左手拇指", "左手食指", "左手中指", "左手无名指", "左手小指",
                           "右手拇指", "右手食指", "右手中指", "右手无名指", "右手小指"};
    const int codes[] = {16, 17, 18, 19, 20, 11, 12, 13, 14, 15};
    FingerWalk walk("/work/folder", 0);
    for (int i = 0; i < kFingerCount; ++i) {
        EXPECT_EQ(FingerWalk::name(i), names[i]);
        EXPECT_EQ(FingerWalk::positionCode(i), codes[i]);
        EXPECT_EQ(walk.workImage(i), std::filesystem::path("/work/folder") / (std::string(names[i]) + "_a.bmp"));
    }
}

struct WalkCase {
    const char* captured;   // one letter per finger: x has an image
    int current;
    int next;               // -1: all ten done, the dialog closes
};

class MultiFingerNextFinger : public ::testing::TestWithParam<WalkCase> {};

TEST_P(MultiFingerNextFinger, SkipsCapturedFingersAndWraps)
{
    const WalkCase& c = GetParam();
    vz::test::TempFolder folder;
    FingerWalk walk(folder.path(), c.current);
    for (int i = 0; i < kFingerCount; ++i)
        if (c.captured[i] == 'x')
            std::ofstream(walk.workImage(i)) << "BM";
    const auto next = walk.nextToCapture();
    EXPECT_EQ(next.value_or(-1), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MultiFingerNextFinger,
    ::testing::Values(WalkCase{"x.........", 0, 1},
                      WalkCase{"xxxx......", 0, 4},     // skips the fingers already done
                      WalkCase{"xxxx......", 2, 4},
                      WalkCase{".........x", 9, 0},     // past the right little finger: the left thumb
                      WalkCase{"xx.......x", 9, 2},
                      WalkCase{"..xxxxxxxx", 5, 0},
                      WalkCase{"xxxxxxx.xx", 8, 7},     // wraps all the way round
                      WalkCase{"xxxxxxxxxx", 3, -1},    // all ten done
                      WalkCase{"xxxxxxxxxx", 9, -1},
                      WalkCase{"..........", 4, 5}));   // a save that left no file still moves on

TEST(MultiFingerWalk, StartIsClampedAndSelectIgnoresOutOfRange)
{
    FingerWalk walk("/w", 12);
    EXPECT_EQ(walk.current(), 9);
    walk.select(-1);
    walk.select(10);
    EXPECT_EQ(walk.current(), 9);
    walk.select(3);
    EXPECT_EQ(walk.current(), 3);
}

} // namespace
} // namespace vz::capture
