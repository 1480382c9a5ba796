// The choices the V4L2 backend makes from what a device reports, kept apart from
// the device calls so that they can be checked on recorded answers.
#pragma once

#include "capture/photo/camera_frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <linux/videodev2.h>

namespace vz::capture {

// The pixel format to stream among those the device offers: YUYV first (no decoding,
// every webcam has it at 640 x 480), then MJPEG, then plain RGB; nullopt for none.
std::optional<std::uint32_t> chooseV4l2PixelFormat(const std::vector<std::uint32_t>& offered);

// The layout of frames in the format the device settled on; nullopt when its pixel
// format is not one we convert or its sizes cannot hold a frame. A row pitch of 0
// means rows without padding.
std::optional<FrameLayout> layoutOfV4l2Format(const v4l2_pix_format& format);

// The capture capabilities of a node: those of the node itself when the driver
// reports them separately (a camera often has a second, metadata-only node).
bool isV4l2CaptureNode(const v4l2_capability& capability);

// The card name of a capability answer (a fixed field that need not end in zero).
std::string v4l2CardName(const v4l2_capability& capability);

} // namespace vz::capture
