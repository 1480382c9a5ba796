// The capture path inside the library: the channel check, starting and ending capture,
// and the frame grabs that the capture exports, the preview and automatic capture share.
#pragma once

#include "scancore/driver/driver_state.h"

#include <cstddef>
#include <cstdint>

namespace scancore {

// 1; -5 without a device object; -4 for a channel out of range or a device that is gone.
int channelCheck(int ch);
int beginCapture(int ch);
int endCapture(int ch);

enum class FrameReader {
    Host,  // frame-ready A: frames that go on to correction and post-processing
    Raw,   // frame-ready B: unprocessed engine frames
};

// One engine frame (engine width x height) with the per-frame fixes; runs Begin- and
// EndCapture around it and the automatic adjustment after it. 1, -2 for a null or too
// small target, -5 when the engine went away, -102 after 16 waits without a frame.
int grabFrame(int ch, std::uint8_t* target, std::size_t capacity, FrameReader reader);

// One whole output frame (output width x height): corrected when calibrated and, at
// 640 x 640, post-processed. Codes as grabFrame.
int grabOutputFrame(int ch, std::uint8_t* target, std::size_t capacity);

// The capture window cut from an output frame: at the window origin, or with `autoPlace`
// centred on the finger. 1 without placement; 2 when a finger was found, 3 when not.
int grabWindowFrame(int ch, std::uint8_t* target, std::size_t capacity, bool autoPlace);

// The sensor read-out window (request 186). Read: reports it, a 672 x 672 window of a
// 640 x 640 output as the 640 x 640 inside it. Write: a 640 x 640 window while calibrated
// becomes 672 x 672; the output and engine frame sizes follow. 1, -1, -102.
int accessImageSize(int ch, int* x, int* y, int* width, int* height, bool read);

// Reads the frame rate as a liveness probe: 1 or -102.
int probeDevice();

// Loads the shading record and table from the reserved memory into the post-processor.
void loadStoredShading();

} // namespace scancore
