// The newest frame of the capture thread, handed to Fp_GetImage: one lock, one condition
// and a sequence number, the frame copied under the lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace scanwire {

class FrameHandoff {
public:
    // Capture thread. Before the frame is used: whether it must be blanked, and which
    // generation (flushes so far) it belongs to.
    bool takeBlankRequest(std::uint64_t* generation);
    // Publishes the frame; false, and nothing published, when a flush came after it
    // was read: no frame from before a flush is handed on after it.
    bool publish(const std::uint8_t* frame, int width, int height, std::uint64_t generation);
    std::uint64_t generation();

    // Host thread. The next frame read is blanked and nothing handed on so far is taken.
    void requestBlank();
    // Waits up to `timeout` for a frame that has not been taken yet and calls `copy`
    // with it under the lock; false on time-out.
    bool take(std::chrono::milliseconds timeout,
              const std::function<void(const std::uint8_t* frame, int width, int height)>& copy);

private:
    std::mutex mutex_;
    std::condition_variable published_;
    std::uint64_t sequence_ = 0, taken_ = 0, generation_ = 0;
    bool blank_ = false;
    std::vector<std::uint8_t> frame_;
    int width_ = 0, height_ = 0;
};

} // namespace scanwire
