#include "capture/photo/photo_walk.h"

#include <gtest/gtest.h>

namespace vz::capture {
namespace {

TEST(PhotoAreas, TabsHoldTheAreasOfTheMainWindowByName)
{
    const auto& tabs = photoTabs();
    EXPECT_EQ(tabs[0].title, "左手照片");
    EXPECT_EQ(tabs[1].title, "右手照片");
    EXPECT_EQ(tabs[2].title, "左脚照片");
    EXPECT_EQ(tabs[3].title, "右脚照片");
    EXPECT_EQ(tabs[0].areas.size(), 8u);
    EXPECT_EQ(tabs[3].areas.size(), 6u);
    EXPECT_EQ(tabs[1].areas[7].name, "右手手掌侧面");
    EXPECT_EQ(tabs[1].areas[7].label, "手掌侧面");
    EXPECT_EQ(tabs[2].areas[0].name, "左脚拇趾球部");
    // Found by name: the main window numbers its tabs its own way.
    EXPECT_EQ(findPhotoArea("左脚食指"), (AreaPosition{2, 2}));
    EXPECT_EQ(findPhotoArea("右手ab嵴线"), (AreaPosition{1, 0}));
    EXPECT_EQ(findPhotoArea("采集照片"), std::nullopt);
    EXPECT_EQ(findPhotoArea("ab嵴线"), std::nullopt);
}

struct WalkCase {
    const char* start;
    std::vector<std::string> saved;   // every area saved until the walk ends
};

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, SavesTheAreasInOrderUntilItsEnd)
{
    const WalkCase c = GetParam();
    PhotoWalk walk(*findPhotoArea(c.start));
    std::vector<std::string> saved{walk.area().name};
    while (walk.advance()) {
        saved.push_back(walk.area().name);
        ASSERT_LT(saved.size(), 40u);
    }
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(walk.next(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Starts, Walk, ::testing::Values(
    // Seven saves of the left hand, then seven of the right hand; the side views are left out.
    WalkCase{"左手ab嵴线", {"左手ab嵴线", "左手bc嵴线", "左手cd嵴线", "左手大鱼际", "左手小鱼际", "左手手掌",
                          "左手拇指侧面", "右手ab嵴线", "右手bc嵴线", "右手cd嵴线", "右手大鱼际", "右手小鱼际",
                          "右手手掌", "右手拇指侧面"}},
    WalkCase{"右手ab嵴线", {"右手ab嵴线", "右手bc嵴线", "右手cd嵴线", "右手大鱼际", "右手小鱼际", "右手手掌",
                          "右手拇指侧面"}},
    WalkCase{"左手手掌", {"左手手掌", "左手拇指侧面", "右手ab嵴线", "右手bc嵴线", "右手cd嵴线", "右手大鱼际",
                        "右手小鱼际", "右手手掌", "右手拇指侧面"}},
    WalkCase{"右手手掌侧面", {"右手手掌侧面"}},
    WalkCase{"左脚拇趾球部", {"左脚拇趾球部", "左脚拇指", "左脚食指", "左脚中指", "左脚无名指", "左脚小指"}},
    WalkCase{"右脚中指", {"右脚中指", "右脚无名指", "右脚小指"}}));

TEST(PhotoWalk, AnAreaButtonMovesWithinTheTab)
{
    PhotoWalk walk(*findPhotoArea("左脚拇趾球部"));
    walk.select(4);
    EXPECT_EQ(walk.area().name, "左脚无名指");
    walk.select(6);   // a hidden button of a foot tab
    EXPECT_EQ(walk.area().name, "左脚无名指");
    walk.select(-1);
    EXPECT_EQ(walk.position(), (AreaPosition{2, 4}));
}

} // namespace
} // namespace vz::capture
