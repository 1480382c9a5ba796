// The part of the 640 x 640 output frame that a capture delivers, by its origin and size,
// as the host sets it with LIVESCAN_SetCaptWindow.
#pragma once

namespace scancore {

struct CaptureWindow {
    int x = 0, y = 0, width = 0, height = 0;
};

} // namespace scancore
