// The live-scan session over the real stack (relays, scancore on the simulated scanner,
// rollmix) with a plain X window as its preview: closing in the middle of a roll, again
// and again, stops the preview thread before anything it uses goes.
#include "capture/livescan/livescan_session.h"
#include "capture/relay/relay_binding.h"
#include "platform/paths.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"
#include "relay.h"
#include "scancore/sim/scansim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

unsigned long makeTestWindow(int width, int height);
void destroyTestWindow(unsigned long window);

namespace vz::capture {
namespace {

bool waitFor(const fs::path& file, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(file) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(file);
}

TEST(LiveScanMidRoll, ClosingDuringARollStopsEverythingCleanly)
{
    test::TempFolder dir;
    const fs::path program = dir / "program";
    fs::create_directories(program);
    const fs::path built = programFolder();
    for (const char* name : {LSRELAY_FILE_NAME, MCRELAY_FILE_NAME, LSRELAY_TARGET_FILE_NAME,
                             MCRELAY_TARGET_FILE_NAME, "libscansim.so"})
        fs::create_symlink(built / name, program / name);
    setProgramFolderForTesting(program);
    testing::RecordingUiServices ui;
    ASSERT_EQ(LoadLiveScanRelay(), 1);
    ASSERT_NE(mosaicTable().module, nullptr) << ui.messages().join("; ").toStdString();

    const unsigned long window = makeTestWindow(320, 320);
    ASSERT_NE(window, 0u);
    scansim::reset();
    scansim::setFrameIntervalMs(5);
    ASSERT_TRUE(scansim::playPictures(scansim::syntheticRoll(), 1, true));
    const fs::path work = dir / "Finger.bmp";
    for (int round = 0; round < 5; ++round) {
        LiveScanSession session(liveScanTable(), mosaicTable(), work);
        ASSERT_EQ(session.open(window), LiveScanSession::Opened::Yes) << "round " << round;
        ASSERT_TRUE(waitFor(work, std::chrono::seconds(20))) << "no roll in round " << round;
        session.release();
        EXPECT_FALSE(fs::exists(work));
        EXPECT_FALSE(scansim::streaming());
    }
    destroyTestWindow(window);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("; ").toStdString();
    setProgramFolderForTesting({});
}

} // namespace
} // namespace vz::capture

int main(int argc, char** argv)
{
    setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
    static vz::test::TempFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
