// Cameras through V4L2: /dev/video* capture nodes, mmap streaming, poll for the
// newest frame.
#pragma once

#include "capture/photo/camera_backend.h"
#include "capture/photo/v4l2_io.h"

#include <filesystem>

namespace vz::capture {

class V4l2CameraBackend : public CameraBackend {
public:
    // `deviceFolder` holds the video nodes; tests give a folder and calls of their own.
    explicit V4l2CameraBackend(std::filesystem::path deviceFolder = "/dev", V4l2Io& io = systemV4l2Io());
    ~V4l2CameraBackend() override;

    std::vector<CameraDevice> enumerate() override;
    std::optional<FrameLayout> open(const CameraDevice& device, int width, int height) override;
    bool readFrame(RawFrame& frame, std::chrono::milliseconds timeout) override;
    void close() override;

private:
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    bool startStreaming();

    std::filesystem::path deviceFolder_;
    V4l2Io& io_;
    int fd_ = -1;
    FrameLayout layout_;
    std::vector<Buffer> buffers_;
    bool streaming_ = false;
};

} // namespace vz::capture
