// The one connection of the process: the device record, the frame buffers, the capture
// thread and the display, and the last error code of every call.
#pragma once

#include "adapters/scanwire/frame_display.h"
#include "adapters/scanwire/frame_handoff.h"
#include "platform/sync.h"
#include "scanwire.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace scanwire {

struct Connection {
    std::atomic<bool> open{false};
    ScanwireDeviceRecord record{};  // its state word is the connection's state
    std::atomic<int> lastError{0};

    // Frame geometry; changed only while the capture thread is stopped.
    int captureWidth = 0, captureHeight = 0;
    std::vector<std::uint8_t> captureBuffer;
    FrameHandoff handoff;
    bool fastBus = false;
    std::atomic<int> pauseCount{0};
    std::atomic<Fp_FrameCallback> frameCallback{nullptr};
    std::unique_ptr<FrameDisplay> display;

    // Serialises the mosaic calls of the host and of the capture thread.
    vz::Lock mosaicLock;
    bool mosaicOpen = false;  // MOSAIC_Init done and not closed since; under mosaicLock
    std::atomic<int> rollMode{SCANWIRE_ROLL_OFF};
    vz::Thread captureThread;
};

Connection& connection();

inline int succeed(int result = 1) {
    connection().lastError.store(SCANWIRE_OK);
    return result;
}
inline int fail(int code, int result = 0) {
    connection().lastError.store(code);
    return result;
}

// Opens the connection for Fp_Init (its result); closes it again (Fp_Uninit).
int openConnection(VzWindowId window, const ScanwireRect* rect, ScanwireDeviceRecord* record);
void closeConnection();

// The capture thread of an open connection. Stopping waits for it to end (scancore's
// reads return within their time-out); the pause counter is kept for a restart.
bool startCapture();
void stopCapture();

} // namespace scanwire
