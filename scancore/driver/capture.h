// The capture path inside the library: the channel check, starting and ending capture,
// the sensor window and the records the device stores for the frame pipeline.
#pragma once

#include "scancore/driver/device_session.h"

#include <cstddef>
#include <cstdint>

namespace scancore {

// Grows `buffer` to at least `bytes`; false when memory runs out.
bool ensure(std::vector<std::uint8_t>& buffer, std::size_t bytes);

// 1; -5 without a device object; -4 for a channel out of range or a device that is gone.
int channelCheck(int ch);
int beginCapture(int ch);
int endCapture(int ch);

// The sensor read-out window (request 186). Read: reports it, a 672 x 672 window of a
// 640 x 640 output as the 640 x 640 inside it. Write: a 640 x 640 window while calibrated
// becomes 672 x 672; the output and engine frame sizes follow. 1, -1, -102.
int accessImageSize(int ch, int* x, int* y, int* width, int* height, bool read);

// Reads the frame rate as a liveness probe: 1 or -102.
int probeDevice();

// Loads the shading record and table from the reserved memory into the post-processor.
void loadStoredShading();

} // namespace scancore
