// The host's calls against the capture and display threads, for ThreadSanitizer: frames
// taken while the capture thread hands them on, pauses, flushes, roll modes, palettes,
// a sensor window write and callbacks, then closing while everything runs.
#include "adapters/scanwire/tests/scanwire_fixture.h"

#include <atomic>

using namespace scanwiretest;

namespace {

std::atomic<long> framesSeen{0};
std::atomic<long> drawsSeen{0};

using Race = ScanwireTest;

TEST_F(Race, HostCallsAgainstTheCaptureAndDisplayThreads) {
    scansim::setPicture(halvesPicture().data(), kSide, kSide);
    for (VzWindowId window : {SCANWIRE_NO_DISPLAY, SCANWIRE_OWN_WINDOW}) {
        open(window, ScanwireRect{0, 0, 160, 160});
        Fp_SetCallback([](unsigned char* frame, int size) {
            volatile unsigned char last = frame[size - 1];  // the frame is read while it is handed on
            (void)last;
            ++framesSeen;
        });
        if (window == SCANWIRE_OWN_WINDOW) {
            ASSERT_EQ(Fp_SetDrawImageCallback([](ScanwireDrawContext*, ScanwireRect) { ++drawsSeen; }), 1);
        }
        std::vector<std::uint8_t> whole(640 * 640), part(100 * 100);
        std::vector<unsigned char> palette(4 * 256, 0x80);
        int got = 0;
        for (int i = 0; i < 150; ++i) {
            const ScanwireRect region{i, i, i + 100, i + 100};
            got += Fp_GetImage(i % 2 ? &region : nullptr, i % 2 ? part.data() : whole.data());
            switch (i % 25) {
            case 3: Fp_Flush(); break;
            case 7: Fp_Pause(1); break;
            case 9: Fp_Pause(0); break;
            case 11: Fp_SetRollMode(i % 2); break;
            case 17: Fp_SetRollMode(SCANWIRE_ROLL_OFF); break;
            case 19: Fp_ChangePalette(palette.data(), 256); break;
            case 21: {
                int x = 0, y = 0, w = 0, h = 0;
                if (Fp_AccessImageSize(&x, &y, &w, &h, 1) == 1)
                    Fp_AccessImageSize(&x, &y, &w, &h, 0);
                break;
            }
            }
        }
        EXPECT_GT(got, 100);
        Fp_Uninit(0);
    }
    EXPECT_GT(framesSeen.load(), 0);
    EXPECT_GT(drawsSeen.load(), 0);
}

} // namespace
