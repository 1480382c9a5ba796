#include "capture/photo/preview_worker.h"

#include <algorithm>

namespace vz::capture {

PreviewWorker::PreviewWorker(CCameraDS& camera, FrameSink sink) : camera_(camera), sink_(std::move(sink)) {}

PreviewWorker::~PreviewWorker()
{
    stop();
}

void PreviewWorker::start()
{
    if (thread_.joinable())
        return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void PreviewWorker::stop()
{
    {
        std::lock_guard lock(waitLock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PreviewWorker::run()
{
    while (!stopping_) {
        if (const CameraImage* image = camera_.QueryFrame()) {
            sink_(*image);
            continue;
        }
        // No frame (a stalled or failed camera may answer at once): wait a little
        // before asking again rather than spin, but wake for the stop at once.
        std::unique_lock lock(waitLock_);
        wake_.wait_for(lock, std::min(camera_.FrameTimeout(), std::chrono::milliseconds(100)),
                       [this] { return stopping_.load(); });
    }
}

} // namespace vz::capture
