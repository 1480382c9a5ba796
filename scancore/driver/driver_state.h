// The process-wide state of the library: every export works on this one object.
#pragma once

#include "livescan.h"
#include "platform/sync.h"
#include "scancore/driver/capture_engine.h"
#include "scancore/driver/distortion.h"
#include "scancore/driver/post_process.h"
#include "scancore/driver/process_count.h"
#include "scancore/driver/scan_device.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scancore {

inline constexpr int kWorkBufferBytes = 6724;          // 82 x 82 block maps
inline constexpr std::size_t kFrameBufferBytes = 1310720;
inline constexpr std::size_t kWindowBufferBytes = 409600;

struct AttributeState {
    ScanImageAttrib current{};       // frame rate 0: not read yet
    ScanImageAttrib opening{};       // taken when the adjust dialog opened
    ScanAttribRange range{};
    int brightCache = 217, contrastCache = 188;
    int countdown = 0;               // automatic adjustment: 0 off, -1 unlimited, n frames
    int savedCountdown = 0;
    bool savedTaken = false;
    int delay = 0;
    // Tells an open adjust dialog that a value changed (row 0 exposure .. 3 frame rate).
    std::function<void(int row, int value)> notifyDialog;
};

struct Driver {
    vz::Lock initLock, conversionLock, spareLock;
    std::atomic<int> open{0};
    std::atomic<int> lastError{LIVESCAN_SUCCESS};
    int activeIndex = -1;
    std::atomic<int> currentChannel{-1};

    // Capture geometry.
    Rect captureWindow{0, 0, 640, 640};
    int outputWidth = 640, outputHeight = 640;
    int engineWidth = 640, engineHeight = 640;

    int qualityThreshold = 50;
    std::atomic<int> algorithm{1};
    std::atomic<bool> capturing{false};
    std::atomic<bool> cancelAuto{false};

    std::unique_ptr<ScanDevice> device;
    // Readers hold their own reference, so an engine freed by Close outlives their wait.
    vz::Lock engineLock;
    std::shared_ptr<CaptureEngine> engine;
    std::shared_ptr<CaptureEngine> currentEngine() {
        vz::LockGuard guard(engineLock);
        return engine;
    }

    std::vector<std::uint8_t> workA, workB;            // finger-area block maps
    std::vector<std::uint8_t> frameBuffer;             // preview and automatic capture
    std::vector<std::uint8_t> rawFrame;                // full output frames of the grab
    std::vector<std::uint8_t> windowBuffer;            // capture-window cuts
    std::vector<std::uint8_t> correctionBuffer;        // sensor frames before correction
    std::vector<std::uint8_t> rawExBuffer;             // LIVESCAN_GetFPRawDataEx frames
    vz::Lock frameWorkLock;                            // guards the buffers above and `post`

    std::atomic<bool> calibrationLoaded{false};
    std::optional<DistortionMap> distortion;
    bool invertedModel = false;
    bool contrastStretch = false;
    std::uint8_t stretchTable[256] = {};
    PostProcessor post;

    AttributeState attributes;
    std::int64_t lastProbeMs = 0;
    ProcessCount processCount;

    // Preview and automatic capture hooks.
    LIVESCAN_BeginVideoProc beginVideo = nullptr;
    LIVESCAN_EndVideoProc endVideo = nullptr;
    Rect autoCaptureRect{};
    std::function<void()> stopPreview;   // Close: ends the preview and automatic captures

    // The adjust dialog while it is open: asks it to close (from any thread).
    std::function<void()> closeAdjustDialog;
    vz::Event adjustDialogClosed{vz::Event::Reset::Manual, true};
};

Driver& driver();

// Stores a failing code in the last-error word and returns it.
inline int fail(int code) {
    driver().lastError = code;
    return code;
}
inline int record(int code) {
    if (code != LIVESCAN_SUCCESS)
        driver().lastError = code;
    return code;
}

} // namespace scancore
