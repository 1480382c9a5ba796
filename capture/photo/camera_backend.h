// One kind of camera access (V4L2 devices, or the scripted fake of the tests)
// behind the few operations the camera class needs.
#pragma once

#include "capture/photo/camera_frame.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vz::capture {

struct CameraDevice {
    std::string name;   // what the operator chooses by ("FriendlyName", the V4L2 card)
    std::string id;     // how the backend finds it again (the device node)
};

class CameraBackend {
public:
    virtual ~CameraBackend() = default;

    // The attached capture devices, in device order.
    virtual std::vector<CameraDevice> enumerate() = 0;
    // Opens the device and asks for width x height; the layout the device settled on,
    // nullopt when it cannot be opened or streams no format we convert.
    virtual std::optional<FrameLayout> open(const CameraDevice& device, int width, int height) = 0;
    // The newest complete frame, waiting at most `timeout`; false when none came.
    // Called by one thread at a time, never at the same time as open or close.
    virtual bool readFrame(RawFrame& frame, std::chrono::milliseconds timeout) = 0;
    virtual void close() = 0;
};

} // namespace vz::capture
