// Frames made in the test: a known RGB picture and the buffers a camera would
// fill with it, in each layout, with reference conversions done pixel by pixel.
#pragma once

#include "capture/photo/camera_frame.h"

#include <cstdint>
#include <vector>

namespace vz::capture::testing {

// A picture whose pixels differ by position and channel; `seed` shifts it.
CameraImage patternImage(int width, int height, int seed = 0);

// The picture as a packed-RGB or BGR frame, rows `bytesPerLine` apart (filled with
// 0xEE past the pixels), bottom row first when `bottomUp`.
RawFrame packedFrame(const CameraImage& image, FrameFormat format, int bytesPerLine, bool bottomUp);

// A YUYV frame of deterministic Y, U and V values, and its reference conversion with
// the BT.601 studio-range formula in floating point.
RawFrame yuyvFrame(int width, int height, int bytesPerLine);
CameraImage referenceYuyvToRgb(const RawFrame& frame);

// The picture compressed with libjpeg (4:4:4, standard Huffman tables).
std::vector<std::uint8_t> encodeJpeg(const CameraImage& image, int quality);
// The same file without its Huffman table segments, as many webcams send MJPEG.
std::vector<std::uint8_t> withoutHuffmanTables(const std::vector<std::uint8_t>& jpeg);
RawFrame mjpegFrame(std::vector<std::uint8_t> jpeg, int width, int height);

// Largest difference of any channel between two images of the same size.
int maxDifference(const CameraImage& a, const CameraImage& b);

} // namespace vz::capture::testing
