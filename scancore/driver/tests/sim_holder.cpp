// A second host process for the process-count tests: opens the simulated scanner through
// libscancore.so, starts capture, says "ready", and on "close" closes and prints how many
// stop-streaming requests it sent.
#include "livescan.h"
#include "scancore/sim/scansim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
    setenv("VIDAZO_SCANCORE_LINK", "sim", 1);
    if (LIVESCAN_Init() != 1 || LIVESCAN_BeginCapture(0) != 1) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "close", 5) == 0) {
            LIVESCAN_Close();
            std::printf("stops %d\n", scansim::requestCount(177));
            std::fflush(stdout);
            return 0;
        }
    }
    return 0;
}
