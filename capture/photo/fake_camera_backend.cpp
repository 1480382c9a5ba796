#include "capture/photo/fake_camera_backend.h"

namespace vz::capture::testing {

bool FakeCameraScript::waitForRead(std::chrono::milliseconds limit)
{
    std::unique_lock guard(lock);
    return changed.wait_for(guard, limit, [this] { return readInProgress; });
}

bool FakeCameraScript::waitForReads(int count, std::chrono::milliseconds limit)
{
    std::unique_lock guard(lock);
    return changed.wait_for(guard, limit, [this, count] { return reads >= count; });
}

FakeCameraBackend::FakeCameraBackend(std::shared_ptr<FakeCameraScript> script) : script_(std::move(script)) {}

std::vector<CameraDevice> FakeCameraBackend::enumerate()
{
    std::lock_guard guard(script_->lock);
    return script_->devices;
}

std::optional<FrameLayout> FakeCameraBackend::open(const CameraDevice& device, int width, int height)
{
    std::lock_guard guard(script_->lock);
    ++script_->opens;
    script_->openedId = device.id;
    script_->askedWidth = width;
    script_->askedHeight = height;
    if (script_->openFails)
        return std::nullopt;
    open_ = true;
    return script_->layout;
}

bool FakeCameraBackend::readFrame(RawFrame& frame, std::chrono::milliseconds timeout)
{
    std::unique_lock guard(script_->lock);
    FakeCameraScript& s = *script_;
    if (!open_)
        s.misuse = true;
    s.readInProgress = true;
    s.changed.notify_all();
    bool delivered = false;
    if (!s.stalled && !s.frames.empty()) {
        frame = s.frames.front();
        if (s.frames.size() > 1)
            s.frames.pop_front();
        delivered = true;
    } else {
        // Nothing comes: the read lasts its whole time-out, as a poll that sees no frame.
        s.changed.wait_for(guard, timeout, [] { return false; });
    }
    s.readInProgress = false;
    ++s.reads;
    s.changed.notify_all();
    return delivered;
}

void FakeCameraBackend::close()
{
    std::lock_guard guard(script_->lock);
    if (script_->readInProgress)
        script_->misuse = true;
    ++script_->closes;
    open_ = false;
}

} // namespace vz::capture::testing
