// Scanner settings 6 and 7 over scancore driving the simulated scanner: any library with the
// live-scan names serves as the capture library.
#include "capture/multilibrary/tests/frame_checks.h"
#include "capture/multilibrary/tests/station_fixture.h"
#include "scancore/sim/scansim.h"

namespace fs = std::filesystem;
using namespace multilibrary_test;
using vz::capture::GreyFrame;

TEST_F(MultiLibraryStation, ScancoreWithTheSimulatedScannerServesAsTheCaptureLibrary)
{
    std::vector<std::uint8_t> picture(scansim::kSensorSide * scansim::kSensorSide);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(60 + (i * 7 % 150));
    scansim::reset();
    scansim::setPicture(picture.data(), scansim::kSensorSide, scansim::kSensorSide);
    files.idFprCap = (vz::programFolder() / "libscancore.so").string();
    for (int setting : {6, 7}) {
        SCOPED_TRACE(setting);
        auto station = makeStation(setting);
        station->open();
        ASSERT_TRUE(station->capturing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !station->shownImage().isNull(); }, 10000));
        station->close();
        const GreyFrame stored = readGrey(station->workImage());
        EXPECT_EQ(stored.width, 640);
        EXPECT_EQ(stored.height, 640);
        EXPECT_TRUE(samePixels(greyOf(station->shownImage()), setting == 6 ? mirrored(stored) : flipped(stored)));
        EXPECT_FALSE(scansim::streaming()) << "LIVESCAN_Close ran";
        fs::remove(station->workImage());
    }
    EXPECT_GT(scansim::framesSent(), 0u);
    EXPECT_TRUE(messages().empty());
}

