// The simulated scanner playing a sequence of pictures through the real driver: frames
// follow the pictures in order, hold or loop after the last, and the synthetic roll shows
// a contact strip that moves across the finger.
#include "livescan.h"
#include "scancore/sim/scansim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using Picture = std::vector<std::uint8_t>;
constexpr int kSide = scansim::kSensorSide;

// The hook must be set before the library is first used; the driver keeps its settings
// in per-user folders, pointed at temporary ones here.
struct Environment : ::testing::Environment {
    // Google Test runs the SetUp of a global environment before the first test, so the variables
    // stand before any test calls the driver. The last argument of setenv replaces values that the
    // shell had already set.
    void SetUp() override {
        setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal. Afterwards config holds the real folder name.
        char config[] = "/tmp/scansim-test-XXXXXX";
        if (mkdtemp(config)) {
            folder = config;
            setenv("XDG_CONFIG_HOME", config, 1);
            setenv("XDG_RUNTIME_DIR", config, 1);
        }
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
};
// Google Test takes ownership of the object, so nothing here deletes it. The variable exists so
// that the registration runs during static initialization, before main starts the tests.
const auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

Picture flat(std::uint8_t grey) { return Picture(static_cast<std::size_t>(kSide) * kSide, grey); }

class SimSequence : public ::testing::Test {
protected:
    // The model is shared by the tests of this process, so reset drops the picture, settings and
    // request log of the test before. A failed assertion here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        scansim::reset();
        ASSERT_EQ(LIVESCAN_Init(), 1);
        const unsigned char off = 0;
        ASSERT_EQ(ZEVA_SetAlg(0, &off), 1);  // frames as the sensor gives them
    }
    void TearDown() override { LIVESCAN_Close(); }

    // The centre pixel of the next frame of the 640 x 640 capture window.
    int nextCentre() {
        // The buffer is cleared before each read, so an old frame cannot pass for a new one. A
        // failed read gives -1, which no grey value from 0 to 255 can equal.
        frame.assign(640 * 640, 0);
        if (LIVESCAN_GetFPRawData(0, frame.data()) != 1)
            return -1;
        return frame[320 * 640 + 320];
    }
    Picture frame;
};

TEST_F(SimSequence, FramesFollowThePicturesAndTheLastOneStays) {
    ASSERT_TRUE(scansim::playPictures({flat(60), flat(120), flat(180)}, 3, false));
    std::vector<int> seen;
    // An ordered run leaves at most three entries in the list, so the size condition keeps the
    // loop going for all 400 reads. A jump back to an earlier picture after 180 would therefore be
    // recorded too.
    for (int i = 0; i < 400 && (seen.empty() || seen.back() != 180 || seen.size() < 5); ++i) {
        const int centre = nextCentre();
        ASSERT_GE(centre, 0);
        // Repeats are folded: 60, 60, 120, 120, 180 becomes 60, 120, 180. The test checks the
        // order and not how many frames of each picture arrived.
        if (seen.empty() || seen.back() != centre)
            seen.push_back(centre);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 180);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]) << "pictures out of order";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(nextCentre(), 180);
    // Three pictures of three stream frames each make nine.
    EXPECT_GE(scansim::sequenceFramesShown(), 9u);
}

TEST_F(SimSequence, LoopingStartsAgainAndAStillPictureEndsTheSequence) {
    ASSERT_TRUE(scansim::playPictures({flat(60), flat(180)}, 2, true));
    int changes = 0, last = -1;
    for (int i = 0; i < 400 && changes < 4; ++i) {
        const int centre = nextCentre();
        ASSERT_TRUE(centre == 60 || centre == 180) << centre;
        // The first read has no predecessor (last is -1) and counts as no change. Without looping,
        // 60 to 180 would be the one change, so four changes need the sequence to start again.
        changes += last >= 0 && centre != last;
        last = centre;
    }
    EXPECT_GE(changes, 4) << "the sequence does not come round again";

    const Picture still = flat(100);
    scansim::setPicture(still.data(), kSide, kSide);
    EXPECT_EQ(scansim::sequenceFramesShown(), 0u);
    // One frame is read and dropped, so a frame already on its way with the old picture does not
    // decide the test.
    nextCentre();
    EXPECT_EQ(nextCentre(), 100);
}

TEST_F(SimSequence, PicturesOfAnotherSizeAreRefused) {
    EXPECT_FALSE(scansim::playPictures({}, 1, false));
    // One picture of the wrong size is enough to refuse the whole list, even behind a good one.
    EXPECT_FALSE(scansim::playPictures({flat(60), Picture(100, 0)}, 1, false));
    EXPECT_EQ(scansim::sequenceFramesShown(), 0u);
}

TEST(SimSyntheticRoll, AContactStripCrossesTheFingerBetweenEmptyGlass) {
    const auto roll = scansim::syntheticRoll();
    const Picture print = scansim::syntheticPrint();
    ASSERT_GT(roll.size(), 20u);
    // Counts pixels below 200 and finds their outermost columns. Glass lies at 236 to 243 and
    // ridges swing between 50 and 210, so glass is never counted and the lightest ridge pixels are
    // left out. Without a dark pixel, left stays kSide and right stays -1.
    auto dark = [](const Picture& p, int* left, int* right) {
        int n = 0;
        *left = kSide;
        *right = -1;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (p[static_cast<std::size_t>(y) * kSide + x] < 200) {
                    ++n;
                    *left = std::min(*left, x);
                    *right = std::max(*right, x);
                }
        return n;
    };
    int left, right, previousMiddle = -1;
    for (std::size_t i = 0; i < roll.size(); ++i) {
        ASSERT_EQ(roll[i].size(), print.size());
        const bool glassOnly = i < 4 || i >= roll.size() - 4;
        const int n = dark(roll[i], &left, &right);
        if (glassOnly) {
            EXPECT_EQ(n, 0) << "picture " << i;
            continue;
        }
        EXPECT_GT(n, 1000) << "picture " << i;
        // A strip of 150 columns has its outermost pixels at most 149 apart; the finger's outline
        // can only narrow it.
        EXPECT_LE(right - left, 150) << "picture " << i;
        EXPECT_GT(left + right, previousMiddle) << "the strip moves to the right";
        // This is the sum of both edges, twice the middle, which avoids halves in the comparison.
        previousMiddle = left + right;
        for (std::size_t p = 0; p < print.size(); ++p) {
            // Lighter pixels are not compared, because outside the strip the roll shows glass
            // where the full print has ridges.
            if (roll[i][p] < 200) {
                ASSERT_EQ(roll[i][p], print[p]) << "the strip shows the print where it touches";
            }
        }
    }
}

} // namespace
