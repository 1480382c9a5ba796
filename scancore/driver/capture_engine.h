// The capture thread of one open scanner: reads the bulk stream, assembles frames and keeps
// the newest one in a buffer that readers copy under the frame lock.
#pragma once

#include "livescan.h"
#include "platform/sync.h"
#include "scancore/driver/frame_stream.h"
#include "scancore/driver/scan_device.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Named by the interface; the engine is this object.
struct ScanCaptureEngine {
    virtual ~ScanCaptureEngine() = default;
};

namespace scancore {

class CaptureEngine final : public ScanCaptureEngine {
public:
    CaptureEngine(ScanDevice& device, const ScanEndpointInfo& bulkIn, int frameWidth,
                  int frameHeight, unsigned timeoutMs);
    ~CaptureEngine() override;

    bool start();
    // Asks the thread to stop and waits for it.
    void stop();
    bool threadActive() const { return active_.load(); }

    // Readers: frame-ready A serves the host's frames, B the unprocessed ones; each signal
    // is consumed by one wait.
    vz::Event& frameReadyA() { return readyA_; }
    vz::Event& frameReadyB() { return readyB_; }
    vz::Event& frameCopied() { return copied_; }
    vz::Event& geometryChanged() { return geometryChanged_; }

    // Copies the newest frame when it is exactly width x height and fits `capacity`.
    bool copyFrame(std::uint8_t* target, std::size_t capacity, int width, int height);
    // Geometry of the newest frame (0 x 0 before the first).
    void frameSize(int* width, int* height);

    // Pauses copying into the frame buffer, and asks for one frame-copied signal per block.
    void setCopySuspended(bool suspended) { copySuspended_ = suspended; }
    void blockCopies(int count) { copyBlocks_ += count; }

    int hardwareType = 0;
    int lostFrames() const { return lost_.load(); }
    std::uint64_t framesDelivered() const { return delivered_.load(); }

private:
    void run(std::stop_token stop);
    // Takes the frame the assembler just completed.
    void publish(int width, int height);

    ScanDevice& device_;
    ScanEndpointInfo endpoint_;
    unsigned timeoutMs_;
    FrameAssembler assembler_;
    std::vector<std::uint8_t> receive_;
    std::vector<std::uint8_t> frame_;
    int frameWidth_ = 0, frameHeight_ = 0;
    vz::Lock frameLock_;
    vz::Event readyA_{vz::Event::Reset::Auto}, readyB_{vz::Event::Reset::Auto};
    vz::Event copied_{vz::Event::Reset::Auto}, geometryChanged_{vz::Event::Reset::Manual};
    std::atomic<bool> active_{false};
    std::atomic<bool> copySuspended_{false};
    std::atomic<int> copyBlocks_{0};
    std::atomic<int> lost_{0};
    std::atomic<std::uint64_t> delivered_{0};
    bool firstDropped_ = false;
    vz::Thread thread_;
};

} // namespace scancore
