#include "scancore/driver/device_session.h"

namespace scancore {

DeviceSession& session() {
    // Never destroyed: the library's unload handler still closes the device through it.
    static DeviceSession* instance = new DeviceSession;
    return *instance;
}

SessionState DeviceSession::state() const {
    if (!open_)
        return SessionState::Closed;
    if (std::lock_guard<std::mutex> guard(activityMutex_); autoCaptures_ > 0)
        return SessionState::AutoCapturing;
    if (previews_ > 0)
        return SessionState::Previewing;
    return capturing_ ? SessionState::Capturing : SessionState::Open;
}

void DeviceSession::opened() {
    open_ = true;
    // Automatic captures are started by their own call, never left over from before.
    cancelAuto_ = true;
    currentChannel = 0;
}

void DeviceSession::closed() {
    open_ = false;
    capturing_ = false;
    currentChannel = -1;
}

void DeviceSession::captureBegun(int ch) {
    currentChannel = ch;
    capturing_ = true;
}

void DeviceSession::captureEnded() { capturing_ = false; }

void DeviceSession::previewStarted() { ++previews_; }

void DeviceSession::previewStopped() { --previews_; }

void DeviceSession::autoCaptureBegun() {
    std::lock_guard<std::mutex> guard(activityMutex_);
    ++autoCaptures_;
    cancelAuto_ = false;
}

void DeviceSession::autoCaptureEnded() {
    {
        std::lock_guard<std::mutex> guard(activityMutex_);
        --autoCaptures_;
    }
    activityChanged_.notify_all();
}

void DeviceSession::waitForAutoCaptures() {
    std::unique_lock<std::mutex> lock(activityMutex_);
    activityChanged_.wait(lock, [this] { return autoCaptures_ == 0; });
}

void DeviceSession::cancelAutoCaptures() {
    {
        std::lock_guard<std::mutex> guard(activityMutex_);
        cancelAuto_ = true;
        ++changes_;
    }
    activityChanged_.notify_all();
}

void DeviceSession::changed() {
    {
        std::lock_guard<std::mutex> guard(activityMutex_);
        ++changes_;
    }
    activityChanged_.notify_all();
}

void DeviceSession::waitForChange(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(activityMutex_);
    const std::uint64_t before = changes_;
    activityChanged_.wait_for(lock, timeout, [&] { return changes_ != before || cancelAuto_; });
}

void DialogHooks::attach(std::function<void(int, int)> notify, std::function<void()> close) {
    std::lock_guard<std::mutex> guard(mutex_);
    closed_.reset();
    notify_ = std::move(notify);
    close_ = std::move(close);
}

void DialogHooks::detach() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        notify_ = nullptr;
        close_ = nullptr;
    }
    closed_.set();
}

// The hooks only post to the dialog's thread, so calling them under the lock cannot block.
void DialogHooks::notify(int row, int value) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (notify_)
        notify_(row, value);
}

bool DialogHooks::requestClose() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!close_)
        return false;
    close_();
    return true;
}

} // namespace scancore
