// Rolled capture: scanwire over scancore with the simulated scanner rolling a finger, and
// the mosaic relay over rollmix stitching it.
#include "adapters/scanwire/tests/library_copy.h"
#include "adapters/scanwire/tests/sim_environment.h"
#include "adapters/scanwire/tests/sysfs_tree.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace scanwiretest;

namespace {

std::size_t darkPixels(const std::vector<std::uint8_t>& f) {
    return static_cast<std::size_t>(std::count_if(f.begin(), f.end(), [](std::uint8_t v) { return v < 160; }));
}

class Roll : public ::testing::Test {
protected:
    void SetUp() override {
        scansim::reset();
        sysfs.addDevice("1-1", "7d45", "1004", "480");
        const auto bin = LibraryCopy::buildFolder();
        if (!std::filesystem::exists(bin / "librollmix.so") || !std::filesystem::exists(bin / "libmcrelay.so"))
            GTEST_SKIP() << "the mosaic relay and rollmix are not built";
        lib = std::make_unique<LibraryCopy>(std::map<std::string, std::filesystem::path>{
            {"libscancore.so", bin / "libscancore.so"},
            {"libscansim.so", bin / "libscansim.so"},
            {"librollmix.so", bin / "librollmix.so"},
            {"libmcrelay.so", bin / "libmcrelay.so"}});
        ASSERT_TRUE(lib->loaded()) << lib->error();
    }
    void TearDown() override { lib.reset(); }
    std::vector<std::uint8_t> next() {
        std::vector<std::uint8_t> f(640 * 640);
        return lib->GetImage(nullptr, f.data()) == 1 ? f : std::vector<std::uint8_t>{};
    }
    SysfsTree sysfs;
    std::unique_ptr<LibraryCopy> lib;
};

TEST_F(Roll, BlankWithoutAFingerThenTheFinishedPrintUntilTheNextFinger) {
    const auto roll = scansim::syntheticRoll();
    scansim::setPicture(roll.front().data(), kSide, kSide);
    ScanwireRect rect{0, 0, 256, 360};
    ScanwireDeviceRecord r{};
    r.kind = SCANWIRE_KIND_1004;
    ASSERT_EQ(lib->Init(SCANWIRE_NO_DISPLAY, &rect, &r, 0), 1) << lib->GetLastError(nullptr);
    EXPECT_EQ(lib->SetRollMode(SCANWIRE_ROLL_QUERY), SCANWIRE_ROLL_OFF);
    ASSERT_EQ(lib->SetRollMode(0), 0) << lib->GetLastError(nullptr);
    EXPECT_EQ(lib->SetRollMode(SCANWIRE_ROLL_QUERY), 0);
    EXPECT_EQ(lib->SetRollMode(4), SCANWIRE_ERROR_PARAMETER);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(allWhite(next())) << "empty glass, frame " << i;

    ASSERT_TRUE(scansim::playPictures(roll, 3, false));
    const std::uint64_t rollFrames = 3 * roll.size();
    // While the finger rolls the print grows; the frames never shrink back to white.
    std::size_t grown = 0;
    while (scansim::sequenceFramesShown() < rollFrames + 6) {
        const auto f = next();
        ASSERT_FALSE(f.empty());
        const std::size_t dark = darkPixels(f);
        EXPECT_GE(dark, grown);
        grown = std::max(grown, dark);
    }
    // The glass is empty again: the finished print stays. The scanner has sent its frames,
    // but the capture thread may still be stitching the last of them: the print is what
    // stops changing, and it only grew meanwhile.
    auto print = next();
    ASSERT_FALSE(print.empty());
    for (int same = 0, taken = 0; same < 3 && taken < 100; ++taken) {
        const auto again = next();
        ASSERT_FALSE(again.empty());
        EXPECT_GE(darkPixels(again), darkPixels(print));
        same = again == print ? same + 1 : 0;
        print = again;
    }
    EXPECT_GT(darkPixels(print), 20000u);
    EXPECT_GE(darkPixels(print), grown);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(next(), print) << i;

    // Rolled capture off: the live glass is shown again, not the print kept behind it.
    EXPECT_EQ(lib->SetRollMode(SCANWIRE_ROLL_OFF), 0);
    next();
    const auto live = next();
    EXPECT_NE(live, print);
    EXPECT_LT(darkPixels(live), 1000u);

    // Rolled capture again: the kept print goes with the next finger.
    ASSERT_EQ(lib->SetRollMode(1), 0);
    EXPECT_TRUE(allWhite(next()));
    const auto finger = scansim::syntheticPrint();
    scansim::setPicture(finger.data(), kSide, kSide);
    bool fingerSeen = false;
    for (int i = 0; i < 10 && !fingerSeen; ++i)
        fingerSeen = darkPixels(next()) > 0;
    EXPECT_TRUE(fingerSeen);
}

} // namespace
