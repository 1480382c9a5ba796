// Whole rolls of synthetic frames through each library's exports: a clean roll
// is stitched close to the ideal print, a lifted finger ends the roll, and the
// roll faults each library knows are reported with their codes.
#include "mosaic/tests/loaded_mosaic.h"
#include "mosaic/tests/roll_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vz::mosaic::testing;

namespace {

struct Feed {
    std::vector<int> results; // one per frame fed, the last one ended the roll
    Image output;
};

class MosaicRoll : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        lib_ = LoadedMosaic::open(libraryBeside(GetParam()));
        ASSERT_TRUE(lib_.complete) << lib_.module.error();
        ASSERT_EQ(t().Init(), 1);
    }
    void TearDown() override
    {
        if (lib_.complete)
            t().Close();
    }
    const MosaicTable& t() const { return lib_.table; }

    // Feeds frames as a capture dialog does: until a result of 0 or below.
    Feed roll(const SyntheticPrint& print, const Roll& r)
    {
        Feed feed;
        feed.output.assign(r.frames[0].size(), 0);
        EXPECT_EQ(t().Start(feed.output.data(), print.width(), print.height()), 1);
        for (const Image& f : r.frames) {
            Image frame = f;
            const int result = t().DoMosaic(frame.data(), print.width(), print.height());
            EXPECT_EQ(frame, f) << "the host's frame was changed";
            feed.results.push_back(result);
            if (result <= 0)
                break;
        }
        return feed;
    }

    std::string errorText(int code)
    {
        char text[MOSAIC_ERROR_TEXT_SIZE] = {};
        t().GetErrorInfo(code, text);
        return text;
    }

    bool isRollcam() const { return GetParam() == "rollcam"; }

    LoadedMosaic lib_;
};

} // namespace

TEST_P(MosaicRoll, CleanRollIsStitchedCloseToTheIdealPrint)
{
    SyntheticPrint print;
    RollOptions o;
    o.liftAt = 1000; // lifted after the last strip
    Roll r = makeRoll(print, o);
    r.frames.push_back(blankFrame(print.width(), print.height()));
    Feed feed = roll(print, r);
    ASSERT_EQ(feed.results.size(), r.frames.size());
    for (std::size_t k = 0; k + 1 < feed.results.size(); ++k)
        EXPECT_EQ(feed.results[k], 1) << "frame " << k;
    EXPECT_EQ(feed.results.back(), 0) << "the lifted finger ends the roll";

    const double c = correlation(feed.output, print.image(), r.covered);
    EXPECT_GE(c, 0.9);
    RecordProperty("correlation", std::to_string(c));

    // A clean roll rates as a score, not a fault (on a copy: the rating marks it).
    Image rated = feed.output;
    const int quality = t().ImageQuality(rated.data(), print.width(), print.height());
    EXPECT_GE(quality, isRollcam() ? 60 : 0);
    EXPECT_LE(quality, 100);
    EXPECT_EQ(t().Stop(), 1);
}

TEST_P(MosaicRoll, LiftMidwayEndsTheRollWithWhatWasRolled)
{
    SyntheticPrint print;
    RollOptions o;
    o.liftAt = 14;
    Roll r = makeRoll(print, o);
    Feed feed = roll(print, r);
    ASSERT_EQ(feed.results.size(), 15u);
    EXPECT_EQ(feed.results.back(), 0);
    EXPECT_GE(correlation(feed.output, print.image(), r.covered), 0.9);
}

TEST_P(MosaicRoll, SpeckOnTheGlassIsNoFingerAndSpoilsNoRoll)
{
    SyntheticPrint print;
    RollOptions o;
    o.speck = true;
    Roll r = makeRoll(print, o);
    Image blank = blankFrame(print.width(), print.height());
    for (int y = r.speckY - 6; y <= r.speckY + 6; ++y)
        for (int x = r.speckX - 6; x <= r.speckX + 6; ++x)
            blank[y * print.width() + x] = 40;
    EXPECT_EQ(t().IsFinger(blank.data(), print.width(), print.height()), 0);
    EXPECT_EQ(t().IsFinger(r.frames[5].data(), print.width(), print.height()), 1);

    Feed feed = roll(print, r);
    for (int result : feed.results)
        EXPECT_EQ(result, 1);
    EXPECT_GE(correlation(feed.output, print.image(), r.covered), 0.9);
}

TEST_P(MosaicRoll, RollBack)
{
    SyntheticPrint print;
    RollOptions o;
    o.rollBackAt = 12;
    Roll r = makeRoll(print, o);
    Feed feed = roll(print, r);
    for (int k = 0; k < r.cleanFrames; ++k)
        EXPECT_EQ(feed.results[k], 1) << "frame " << k;
    if (isRollcam()) {
        EXPECT_EQ(feed.results.back(), MOSAIC_ERROR_ROLL_BACK);
        EXPECT_LE(feed.results.size(), static_cast<std::size_t>(r.cleanFrames + 2));
        EXPECT_EQ(errorText(feed.results.back()), "指纹回滚");
    }
    // Either way the print rolled so far is not spoilt by the frames rolled back over it.
    EXPECT_GE(correlation(feed.output, print.image(), r.covered), 0.9);
}

TEST_P(MosaicRoll, Drag)
{
    SyntheticPrint print;
    RollOptions o;
    o.dragFrom = 12;
    Roll r = makeRoll(print, o);
    Feed feed = roll(print, r);
    for (int k = 0; k < r.cleanFrames; ++k)
        EXPECT_EQ(feed.results[k], 1) << "frame " << k;
    if (isRollcam()) {
        EXPECT_EQ(feed.results.back(), MOSAIC_ERROR_FINGER_DRAGGED);
        EXPECT_EQ(feed.results.size(), static_cast<std::size_t>(r.cleanFrames + 1));
        EXPECT_EQ(errorText(feed.results.back()), "手指拖动造成模糊");
        EXPECT_GE(correlation(feed.output, print.image(), r.covered), 0.9);
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, MosaicRoll, ::testing::Values("rollcam", "rollmix"),
                         [](const auto& info) { return info.param; });
