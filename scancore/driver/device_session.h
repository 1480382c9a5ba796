// The one scanner session of the library: the device, its engine, buffers and locks, and
// the state the exports move it through. Every export is a thin function over it.
#pragma once

#include "livescan.h"
#include "platform/sync.h"
#include "scancore/driver/capture_engine.h"
#include "scancore/driver/distortion.h"
#include "scancore/driver/post_process.h"
#include "scancore/driver/preview_state.h"
#include "scancore/driver/process_count.h"
#include "scancore/driver/scan_device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace scancore {

inline constexpr int kWorkBufferBytes = 6724;          // 82 x 82 block maps
inline constexpr std::size_t kFrameBufferBytes = 1310720;
inline constexpr std::size_t kWindowBufferBytes = 409600;

// The session's states and what moves it between them (all in device_session.cpp):
//   Closed        --Init-------------------------------------------> Open
//   Open          --a capture begins (BeginCapture, every grab)------> Capturing, and back at its end
//   Open          --the preview thread starts-----------------------> Previewing, and back when it ends
//   any open one  --an automatic capture starts---------------------> AutoCapturing, back when it ends
//   any           --Close (cancels automatic captures, stops the preview, waits for both)--> Closed
// The preview and automatic capture grab through Capturing themselves; a busier state
// shows over a quieter one.
enum class SessionState { Closed, Open, Capturing, Previewing, AutoCapturing };

// Width and height read and written together, so no reader sees half of a change.
struct FrameSize {
    int width = 640, height = 640;
};

struct AttributeState {
    ScanImageAttrib current{};       // frame rate 0: not read yet
    ScanImageAttrib opening{};       // taken when the adjust dialog opened
    ScanAttribRange range{};
    int brightCache = 217, contrastCache = 188;
    int countdown = 0;               // automatic adjustment: 0 off, -1 unlimited, n frames
    int savedCountdown = 0;
    int delay = 0;
};

// The open adjust dialog's two hooks: told of changed values (row 0 exposure .. 3 frame
// rate) and asked to close. Set by the dialog's thread, called from any thread.
class DialogHooks {
public:
    void attach(std::function<void(int row, int value)> notify, std::function<void()> close);
    void detach();
    void notify(int row, int value);
    // False when no dialog is open.
    bool requestClose();
    vz::Event& closed() { return closed_; }

private:
    std::mutex mutex_;
    std::function<void(int, int)> notify_;
    std::function<void()> close_;
    vz::Event closed_{vz::Event::Reset::Manual, true};
};

class DeviceSession {
public:
    // States, and the transitions between them (device_session.cpp).
    SessionState state() const;
    bool isOpen() const { return open_.load(); }
    void opened();
    void closed();
    void captureBegun(int ch);
    void captureEnded();
    void previewStarted();
    void previewStopped();
    // An automatic capture runs from begin until end; Close cancels and waits for them.
    void autoCaptureBegun();
    void autoCaptureEnded();
    void waitForAutoCaptures();
    void cancelAutoCaptures();
    bool autoCaptureCancelled() const { return cancelAuto_.load(); }
    // Waits up to `timeout`, or less when a cancel or a changed capture window arrives.
    void waitForChange(std::chrono::milliseconds timeout);
    void changed();

    vz::Lock initLock, conversionLock;
    std::atomic<int> lastError{LIVESCAN_SUCCESS};
    int activeIndex = -1;
    std::atomic<int> currentChannel{-1};

    // Capture geometry.
    CaptureWindow captureWindow{0, 0, 640, 640};
    std::atomic<FrameSize> outputSize{FrameSize{}};
    std::atomic<FrameSize> engineSize{FrameSize{}};

    std::atomic<int> qualityThreshold{50};  // set by the host, read by automatic captures
    std::atomic<int> algorithm{1};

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

    // The host's setters, the adjust dialog and the automatic adjustment after each frame
    // of the preview thread all change these.
    vz::Lock attributeLock;
    AttributeState attributes;
    DialogHooks dialog;

    // The liveness probe of the channel check, due once a second on whichever thread asks.
    std::mutex probeLock;
    std::int64_t lastProbeMs = 0;
    ProcessCount processCount;

    // The preview thread, and the host's preview and automatic capture hooks.
    PreviewState preview;
    LIVESCAN_BeginVideoProc beginVideo = nullptr;
    LIVESCAN_EndVideoProc endVideo = nullptr;

private:
    std::atomic<bool> open_{false};
    std::atomic<bool> capturing_{false};
    std::atomic<int> previews_{0};  // preview threads running: one, or an old one ending
    std::atomic<bool> cancelAuto_{false};
    mutable std::mutex activityMutex_;
    std::condition_variable activityChanged_;
    int autoCaptures_ = 0;
    std::uint64_t changes_ = 0;
};

DeviceSession& session();

// Stores a failing code in the last-error word and returns it.
inline int fail(int code) {
    session().lastError = code;
    return code;
}
inline int record(int code) {
    if (code != LIVESCAN_SUCCESS)
        session().lastError = code;
    return code;
}

} // namespace scancore
