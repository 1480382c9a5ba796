// The open camera: the parameter block handed to the SDK and the calls that open,
// read and close it. Not locked: the interface serialises every use.
#pragma once

#include "adapters/camscan/camera_sdk.h"
#include "adapters/camscan/camera_sdk_binding.h"

#include <cstddef>
#include <cstdint>

namespace camscan {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 640;
// The SDK delivers two rows more than the frame.
inline constexpr std::size_t kRawSize = 640 * 642;

struct CameraBlock {
    MvcHandle handle;
    MvcCaptureParams params;   // the SDK sees the block from here on
    int32_t lastResult;
    uint8_t cameraOpen;
    uint8_t deviceLost;
};

class CameraSession {
public:
    // `sdk` null: no camera library, every open fails as "no device".
    explicit CameraSession(const CameraSdk* sdk) : sdk_(sdk) {}

    // Opens the camera when it is not open; the SDK result (0 success). A failed
    // open leaves no handle behind.
    int open(unsigned char* rawBuffer, int brightness, int contrast);
    void close();
    bool isOpen() const { return block_.cameraOpen != 0; }

    void setBrightness(int brightness);
    void setContrast(int contrast);

    // One frame into the raw buffer of the open camera; the SDK result.
    int readFrame();
    // The interface code of an SDK result; a result meaning "no camera" marks an
    // open camera as lost.
    int interfaceCode(int sdkResult);

    const CameraBlock& block() const { return block_; }

private:
    const CameraSdk* sdk_;
    CameraBlock block_{};
};

} // namespace camscan
