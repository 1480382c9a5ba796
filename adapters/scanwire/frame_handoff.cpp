#include "adapters/scanwire/frame_handoff.h"

namespace scanwire {

bool FrameHandoff::takeBlankRequest(std::uint64_t* generation) {
    std::lock_guard<std::mutex> guard(mutex_);
    const bool blank = blank_;
    blank_ = false;
    *generation = generation_;
    return blank;
}

bool FrameHandoff::publish(const std::uint8_t* frame, int width, int height, std::uint64_t generation) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (generation != generation_)
            return false;
        frame_.assign(frame, frame + static_cast<std::size_t>(width) * height);
        width_ = width;
        height_ = height;
        ++sequence_;
    }
    published_.notify_all();
    return true;
}

std::uint64_t FrameHandoff::generation() {
    std::lock_guard<std::mutex> guard(mutex_);
    return generation_;
}

void FrameHandoff::requestBlank() {
    std::lock_guard<std::mutex> guard(mutex_);
    blank_ = true;
    ++generation_;
    taken_ = sequence_;
}

bool FrameHandoff::take(std::chrono::milliseconds timeout,
                        const std::function<void(const std::uint8_t*, int, int)>& copy) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!published_.wait_for(lock, timeout, [this] { return sequence_ != taken_; }))
        return false;
    copy(frame_.data(), width_, height_);
    taken_ = sequence_;
    return true;
}

} // namespace scanwire
