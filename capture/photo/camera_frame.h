// What a camera hands over: the raw buffer of one frame as the device filled it,
// and the 24-bit image made from it.
#pragma once

#include <cstdint>
#include <vector>

namespace vz::capture {

enum class FrameFormat {
    Yuyv,   // 4:2:2, Y0 U Y1 V per pixel pair
    Mjpeg,  // one JPEG image per frame
    Rgb24,  // R G B per pixel
    Bgr24,  // B G R per pixel
};

struct FrameLayout {
    FrameFormat format = FrameFormat::Yuyv;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;    // row pitch including padding; unused for MJPEG
    bool bottomUp = false;   // the last row first, as DirectShow samples come
};

struct RawFrame {
    FrameLayout layout;
    std::vector<std::uint8_t> bytes;   // the bytes the device filled
};

// 24-bit image, top row first, R G B per pixel, rows packed without padding.
struct CameraImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool empty() const { return width <= 0 || height <= 0 || rgb.empty(); }
};

} // namespace vz::capture
