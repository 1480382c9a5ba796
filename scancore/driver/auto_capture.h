// Automatic capture: waits for a finger of sufficient quality and keeps its best frame.
#pragma once

#include <cstdint>
#include <vector>

namespace scancore {

struct AutoCaptureResult {
    int code = 0;                      // 1, or the failing code (-107 time-out, -108 cancelled)
    int quality = 0;                   // score of the kept frame, else of the last frame
    int width = 0, height = 0;
    std::vector<std::uint8_t> frame;   // the kept frame, rows top first
};

// One automatic capture on channel `ch` of the capture window. `timeoutMs` < 0 waits
// until a finger is taken or the capture is cancelled; `live` sees every frame's score.
AutoCaptureResult runAutoCapture(int ch, int timeoutMs, int* live);

} // namespace scancore
