// The camera class: one capture device opened through a backend, handing out the
// newest frame as a 24-bit image. The preview worker calls QueryFrame; any other
// thread takes a copy of the last image with LastFrame.
#pragma once

#include "capture/photo/camera_backend.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vz::capture {

class CCameraDS {
public:
    explicit CCameraDS(std::unique_ptr<CameraBackend> backend);
    ~CCameraDS();
    CCameraDS(const CCameraDS&) = delete;
    CCameraDS& operator=(const CCameraDS&) = delete;

    // Enumerates the devices once; CameraName and OpenCamera use that same list, so
    // an index always names the camera the operator saw.
    int CameraCount();
    // The device's name from the last enumeration (made now if there was none).
    std::optional<std::string> CameraName(int index);
    // Linux has no property pages: the requested size is asked for either way. A
    // device that keeps a larger size gives images reduced to fit width x height.
    bool OpenCamera(int index, bool showPropertyPage, int width, int height);
    // The newest frame, waited for at most the frame time-out; nullptr when none came
    // or it did not convert. The image belongs to the calling thread until its next
    // QueryFrame; the object stays the same while the size does.
    const CameraImage* QueryFrame();
    // A copy of the image the last QueryFrame made, taken under the frame lock.
    std::optional<CameraImage> LastFrame() const;
    void CloseCamera();

    bool IsOpen() const { return open_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetFrameTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    std::chrono::milliseconds FrameTimeout() const { return timeout_; }

private:
    void enumerateIfNeeded();

    std::unique_ptr<CameraBackend> backend_;
    std::vector<CameraDevice> devices_;
    bool enumerated_ = false;
    bool open_ = false;
    int width_ = 0;     // the size images are delivered at
    int height_ = 0;
    int maxWidth_ = 0;  // the size asked for
    int maxHeight_ = 0;
    // Long enough for a camera slowed down by poor light, short enough for a quick close.
    std::chrono::milliseconds timeout_{500};

    RawFrame raw_;            // the query thread's own buffers
    CameraImage converted_;
    mutable std::mutex frameLock_;
    CameraImage image_;       // written under frameLock_ by QueryFrame only
    bool haveImage_ = false;
};

} // namespace vz::capture
