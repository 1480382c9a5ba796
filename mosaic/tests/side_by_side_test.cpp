// rollcam and rollmix export the same names and sit in one process (the program
// links one and loads the other through the relay): each call must land in the
// library it was bound from.
#include "mosaic/tests/loaded_mosaic.h"
#include "mosaic/tests/roll_generator.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vz::mosaic::testing;

namespace {

std::string fileOf(const void* function)
{
    Dl_info info{};
    return dladdr(function, &info) && info.dli_fname ? info.dli_fname : "";
}

} // namespace

TEST(MosaicSideBySide, EachCallLandsInItsOwnLibrary)
{
    LoadedMosaic cam = LoadedMosaic::open(libraryBeside("rollcam"));
    LoadedMosaic mix = LoadedMosaic::open(libraryBeside("rollmix"));
    ASSERT_TRUE(cam.complete && mix.complete);
    const MosaicTable& c = cam.table;
    const MosaicTable& m = mix.table;

    // Every entry comes from the file it was bound from.
    const void* const* camEntries = reinterpret_cast<const void* const*>(&c);
    const void* const* mixEntries = reinterpret_cast<const void* const*>(&m);
    for (int i = 0; i < MOSAIC_TABLE_ENTRIES; ++i) {
        EXPECT_NE(camEntries[i], mixEntries[i]) << i;
        EXPECT_NE(fileOf(camEntries[i]).find("librollcam.so"), std::string::npos) << i;
        EXPECT_NE(fileOf(mixEntries[i]).find("librollmix.so"), std::string::npos) << i;
    }

    // Answers only each library gives.
    EXPECT_EQ(c.IsSupportRollCap(), -8);
    EXPECT_EQ(m.IsSupportRollCap(), 1);
    char text[MOSAIC_ERROR_TEXT_SIZE];
    EXPECT_EQ(c.GetErrorInfo(-50, text), 1);
    EXPECT_STREQ(text, "系统保留");
    EXPECT_EQ(m.GetErrorInfo(-50, text), -6);

    // State stays apart: a roll in rollcam is none in rollmix, and the other way round.
    ASSERT_EQ(c.Init(), 1);
    EXPECT_EQ(m.SetRollMode(0), -8);
    ASSERT_EQ(m.Init(), 1);
    EXPECT_EQ(c.SetRollMode(2), 1);
    EXPECT_EQ(m.SetRollMode(2), 3);

    SyntheticPrint print;
    Roll r = makeRoll(print);
    std::vector<unsigned char> camOut(r.frames[0].size()), mixOut(r.frames[0].size());
    ASSERT_EQ(c.Start(camOut.data(), print.width(), print.height()), 1);
    std::vector<unsigned char> frame = r.frames[3];
    EXPECT_EQ(m.DoMosaic(frame.data(), print.width(), print.height()), -7);
    EXPECT_EQ(c.DoMosaic(frame.data(), print.width(), print.height()), 1);
    ASSERT_EQ(m.Start(mixOut.data(), print.width(), print.height()), 1);
    EXPECT_EQ(c.Stop(), 1);
    EXPECT_EQ(c.DoMosaic(frame.data(), print.width(), print.height()), -8);
    EXPECT_EQ(m.DoMosaic(frame.data(), print.width(), print.height()), 1);
    EXPECT_EQ(m.Stop(), 1);
    EXPECT_EQ(c.Close(), 1);
    EXPECT_EQ(m.Close(), 1);
}
