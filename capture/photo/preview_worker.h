// The preview thread: reads the newest frame again and again and hands a copy of
// each to a sink (which posts it to the interface thread; it never touches widgets).
#pragma once

#include "capture/photo/camera_ds.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vz::capture {

class PreviewWorker {
public:
    using FrameSink = std::function<void(const CameraImage&)>;

    // The camera must stay open until stop() has returned.
    PreviewWorker(CCameraDS& camera, FrameSink sink);
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    void start();
    // Sets the stop flag and joins the thread; a frame read in progress ends by its
    // time-out at the latest.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();

    CCameraDS& camera_;
    FrameSink sink_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex waitLock_;
    std::condition_variable wake_;
};

} // namespace vz::capture
