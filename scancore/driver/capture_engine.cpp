#include "scancore/driver/capture_engine.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace scancore {
namespace {
// Reads are cut into slices so that a stop request is seen quickly.
constexpr unsigned kReadSliceMs = 200;
}

CaptureEngine::CaptureEngine(ScanDevice& device, const ScanEndpointInfo& bulkIn, int frameWidth,
                             int frameHeight, unsigned timeoutMs)
    : device_(device), endpoint_(bulkIn), timeoutMs_(timeoutMs),
      assembler_(bulkIn.maxPacketSize, frameWidth, frameHeight), receive_(kRawFrameBytes),
      frame_(kRawFrameBytes) {}

CaptureEngine::~CaptureEngine() { stop(); }

bool CaptureEngine::start() {
    return thread_.start([this](std::stop_token stop) { run(stop); }, vz::Thread::Priority::Highest);
}

void CaptureEngine::stop() {
    thread_.requestStop();
    thread_.join();
}

void CaptureEngine::run(std::stop_token stop) {
    active_ = true;
    lost_ = 0;
    while (!stop.stop_requested()) {
        std::size_t want = std::min(assembler_.transferBytes(), receive_.size());
        int got = device_.bulkRead(endpoint_, receive_.data(), static_cast<int>(want), kReadSliceMs);
        if (got < 0) {
            ++lost_;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (got == 0) {
            lost_ = 0;
            continue;
        }
        if (static_cast<std::size_t>(got) < want)
            ++lost_;
        assembler_.feed(receive_.data(), static_cast<std::size_t>(got),
                        [this](const std::uint8_t*, int w, int h) { publish(w, h); });
        if (assembler_.takeGeometryChanged())
            geometryChanged_.set();
    }
    active_ = false;
}

void CaptureEngine::publish(int width, int height) {
    if (!firstDropped_) {
        firstDropped_ = true;  // the first frame after start is still settling
        return;
    }
    if (!copySuspended_ && frameLock_.tryLock()) {
        assembler_.exchangeFrame(frame_);  // the newest frame becomes ours without a copy
        frameWidth_ = width;
        frameHeight_ = height;
        frameLock_.unlock();
        ++delivered_;
        if (copyBlocks_ > 0) {
            --copyBlocks_;
            copied_.set();
        }
    }
    readyA_.set();
    readyB_.set();
}

bool CaptureEngine::copyFrame(std::uint8_t* target, std::size_t capacity, int width, int height) {
    vz::LockGuard guard(frameLock_);
    std::size_t bytes = static_cast<std::size_t>(frameWidth_) * frameHeight_;
    if (!target || frameWidth_ != width || frameHeight_ != height || bytes == 0 || bytes > capacity)
        return false;
    std::memcpy(target, frame_.data(), bytes);
    return true;
}

void CaptureEngine::frameSize(int* width, int* height) {
    vz::LockGuard guard(frameLock_);
    *width = frameWidth_;
    *height = frameHeight_;
}

} // namespace scancore
