// The frame pipeline every grab goes through: grab an engine frame and fix it, correct
// the distortion, post-process, place the cut, mark it and make the bitmap. Each grab
// export, the preview and automatic capture end in these stages.
#pragma once

#include "scancore/driver/device_session.h"

#include <cstddef>
#include <cstdint>

namespace scancore {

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

// The ends of the grab exports. The capture window at its origin, exactly width x height
// bytes: 1 or a failing code.
int deliverCaptureWindow(int ch, std::uint8_t* image);
// A width x height bitmap cut from the output frame, centred on the finger (at the window
// origin for 256 x 360); 2 when a finger was found, 3 when not, 1 without placement, or a
// failing code.
int deliverBitmap(int ch, std::uint8_t* bitmap, int width, int height);
// A rectangle of the output frame, taken from the unprocessed engine frame when it lies
// well inside; 1 or a failing code.
int deliverRectangle(int ch, std::uint8_t* data, int x, int y, int width, int height);

// Where a width x height cut goes in an output frame of frameWidth x frameHeight:
// centred on the finger found in the frame, `liftRows` above the finger's centre, and
// kept inside the frame. False when no finger was found (x and y are left alone).
bool fingerCentredOrigin(const std::uint8_t* frame, int frameWidth, int frameHeight, int width, int height,
                         int liftRows, int& x, int& y);

// Copies a width x height window at (x, y) of a frame; parts outside the frame stay white.
void cutWindow(const std::uint8_t* frame, int frameWidth, int frameHeight, int x, int y, int width, int height,
               std::uint8_t* out);

// The last stages of every delivered image: the mark into its top row, then the bitmap
// file image of the marked rows.
void markAndWriteBitmap(std::uint8_t* pixels, int width, int height, std::uint8_t* bitmap);

} // namespace scancore
