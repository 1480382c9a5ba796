#include "capture/photo/frame_conversion.h"

#include "capture/photo/mjpeg_decoder.h"

#include <algorithm>
#include <cstring>

namespace vz::capture {
namespace {

int bytesPerPixelRow(const FrameLayout& layout)
{
    switch (layout.format) {
    case FrameFormat::Yuyv: return (layout.width + 1) / 2 * 4;  // whole pixel pairs
    case FrameFormat::Rgb24:
    case FrameFormat::Bgr24: return layout.width * 3;
    case FrameFormat::Mjpeg: return 0;
    }
    return 0;
}

std::uint8_t clamp255(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// BT.601 studio range, as webcams send it, in 8-bit fixed point.
void yuvToRgb(int y, int u, int v, std::uint8_t* out)
{
    const int c = 298 * (y - 16) + 128;
    const int d = u - 128;
    const int e = v - 128;
    out[0] = clamp255((c + 409 * e) >> 8);
    out[1] = clamp255((c - 100 * d - 208 * e) >> 8);
    out[2] = clamp255((c + 516 * d) >> 8);
}

const std::uint8_t* sourceRow(const RawFrame& frame, int y)
{
    const FrameLayout& l = frame.layout;
    const int row = l.bottomUp ? l.height - 1 - y : y;
    return frame.bytes.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(l.bytesPerLine);
}

void convertYuyv(const RawFrame& frame, std::uint8_t* out)
{
    const int w = frame.layout.width;
    for (int y = 0; y < frame.layout.height; ++y) {
        const std::uint8_t* in = sourceRow(frame, y);
        for (int x = 0; x < w; ++x, out += 3) {
            const std::uint8_t* pair = in + (x / 2) * 4;
            yuvToRgb(pair[(x % 2) * 2], pair[1], pair[3], out);
        }
    }
}

void convertPacked(const RawFrame& frame, bool swapRedBlue, std::uint8_t* out)
{
    const std::size_t row = static_cast<std::size_t>(frame.layout.width) * 3;
    for (int y = 0; y < frame.layout.height; ++y, out += row) {
        const std::uint8_t* in = sourceRow(frame, y);
        if (!swapRedBlue) {
            std::memcpy(out, in, row);
            continue;
        }
        for (std::size_t i = 0; i < row; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
    }
}

} // namespace

std::size_t minimumFrameBytes(const FrameLayout& layout)
{
    if (layout.width <= 0 || layout.height <= 0 || layout.width > kMaxFrameSide ||
        layout.height > kMaxFrameSide)
        return 0;
    if (layout.format == FrameFormat::Mjpeg)
        return 1;
    const int rowBytes = bytesPerPixelRow(layout);
    if (layout.bytesPerLine < rowBytes)
        return 0;
    return static_cast<std::size_t>(layout.bytesPerLine) * static_cast<std::size_t>(layout.height - 1) +
           static_cast<std::size_t>(rowBytes);
}

bool convertFrame(const RawFrame& frame, CameraImage& out)
{
    const FrameLayout& l = frame.layout;
    const std::size_t needed = minimumFrameBytes(l);
    if (needed == 0 || frame.bytes.size() < needed) {
        out.width = out.height = 0;
        return false;
    }
    if (l.format == FrameFormat::Mjpeg)
        return decodeMjpeg(frame.bytes.data(), frame.bytes.size(), kMaxFrameSide, out);
    out.width = l.width;
    out.height = l.height;
    out.rgb.resize(static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height) * 3);
    if (l.format == FrameFormat::Yuyv)
        convertYuyv(frame, out.rgb.data());
    else
        convertPacked(frame, l.format == FrameFormat::Bgr24, out.rgb.data());
    return true;
}

std::pair<int, int> fittedSize(int width, int height, int maxWidth, int maxHeight)
{
    if (width <= maxWidth && height <= maxHeight)
        return {width, height};
    // The larger reduction of the two sides wins, so the whole view stays in the picture.
    if (static_cast<long long>(width) * maxHeight >= static_cast<long long>(height) * maxWidth)
        return {maxWidth, std::max(1, static_cast<int>(static_cast<long long>(height) * maxWidth / width))};
    return {std::max(1, static_cast<int>(static_cast<long long>(width) * maxHeight / height)), maxHeight};
}

void fitImage(const CameraImage& in, int maxWidth, int maxHeight, CameraImage& out)
{
    const auto [w, h] = fittedSize(in.width, in.height, maxWidth, maxHeight);
    out.width = w;
    out.height = h;
    if (w == in.width && h == in.height) {
        out.rgb.assign(in.rgb.begin(), in.rgb.end());
        return;
    }
    out.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    std::uint8_t* dst = out.rgb.data();
    for (int y = 0; y < h; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * in.height / h);
        const std::uint8_t* row = in.rgb.data() + static_cast<std::size_t>(sy) * in.width * 3;
        for (int x = 0; x < w; ++x, dst += 3) {
            const int sx = static_cast<int>(static_cast<long long>(x) * in.width / w);
            std::memcpy(dst, row + static_cast<std::size_t>(sx) * 3, 3);
        }
    }
}

} // namespace vz::capture
