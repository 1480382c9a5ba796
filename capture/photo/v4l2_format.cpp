/*
 * Turns a V4L2 device's answers into the program's own terms: which pixel format to ask for, how
 * the frames will be laid out, and whether a node can stream video at all. Nothing here calls a
 * device or keeps state. chooseV4l2PixelFormat and formatOf list the same five fourccs, so a
 * format added to the first must also be known to the second, or its layout comes back as nullopt.
 */
#include "capture/photo/v4l2_format.h"

#include "capture/photo/frame_conversion.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vz::capture {
namespace {

std::optional<FrameFormat> formatOf(std::uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV: return FrameFormat::Yuyv;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return FrameFormat::Mjpeg;
    case V4L2_PIX_FMT_RGB24: return FrameFormat::Rgb24;
    case V4L2_PIX_FMT_BGR24: return FrameFormat::Bgr24;
    default: return std::nullopt;
    }
}

} // namespace

std::optional<std::uint32_t> chooseV4l2PixelFormat(const std::vector<std::uint32_t>& offered)
{
    for (std::uint32_t wanted : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_JPEG,
                                 V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24}) {
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end())
            return wanted;
    }
    return std::nullopt;
}

std::optional<FrameLayout> layoutOfV4l2Format(const v4l2_pix_format& format)
{
    const auto kind = formatOf(format.pixelformat);
    // The sides arrive as unsigned 32-bit values, so they are bounded before the casts to int
    // below.
    if (!kind || format.width > static_cast<std::uint32_t>(kMaxFrameSide) ||
        format.height > static_cast<std::uint32_t>(kMaxFrameSide))
        return std::nullopt;
    FrameLayout layout;
    layout.format = *kind;
    layout.width = static_cast<int>(format.width);
    layout.height = static_cast<int>(format.height);
    // YUYV packs two pixels into four bytes, so an odd width rounds up to a whole pair: 5 pixels
    // take 12 bytes, against 15 for RGB.
    const int packed = *kind == FrameFormat::Yuyv ? (layout.width + 1) / 2 * 4
                       : *kind == FrameFormat::Mjpeg ? 0
                                                     : layout.width * 3;
    layout.bytesPerLine = format.bytesperline == 0 ? packed : static_cast<int>(format.bytesperline);
    if (*kind == FrameFormat::Mjpeg)
        layout.bytesPerLine = 0;
    // A sizeimage of 0 counts as not reported and skips the comparison.
    const std::size_t needed = minimumFrameBytes(layout);
    if (needed == 0 || (format.sizeimage != 0 && format.sizeimage < needed))
        return std::nullopt;
    return layout;
}

bool isV4l2CaptureNode(const v4l2_capability& capability)
{
    // device_caps holds a value only when the V4L2_CAP_DEVICE_CAPS bit is set.
    const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS)
                                   ? capability.device_caps
                                   : capability.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

std::string v4l2CardName(const v4l2_capability& capability)
{
    const char* card = reinterpret_cast<const char*>(capability.card);
    return std::string(card, strnlen(card, sizeof capability.card));
}

} // namespace vz::capture
