#include "scancore/driver/auto_capture.h"

#include "scancore/driver/bitmap_image.h"
#include "scancore/driver/capture.h"
#include "scancore/driver/device_session.h"
#include "scancore/driver/frame_pipeline.h"
#include "scancore/driver/image_conversions.h"
#include "scancore/driver/preview_window.h"
#include "scancore/imaging/finger_quality.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>

namespace scancore {
namespace {

constexpr auto kPreviewFrameWait = std::chrono::milliseconds(1000);
constexpr int kSettleMs = 500;  // timed capture: ends this long after the finger stopped growing
// Between two grabs of its own the capture lets go of the frame lock this long, so the
// host's calls get their turn; a cancel ends the pause at once.
constexpr auto kGrabPause = std::chrono::milliseconds(1);

// The caller reads the score from its own thread while the capture runs.
void publishScore(int* target, int score) {
    if (target)
        std::atomic_ref<int>(*target).store(score, std::memory_order_relaxed);
}

// The session counts the capture from its start to its end, so Close can wait for it.
struct ActiveCapture {
    ActiveCapture() { session().autoCaptureBegun(); }
    ~ActiveCapture() { session().autoCaptureEnded(); }
};

// Tracks the finger over the counted frames and decides which frame to keep and when
// the finger is done.
struct FingerTrack {
    bool counted = false;
    int bestArea = -1;
    int lowestGrey = 256;
    std::int64_t grewAtMs = 0;

    // Returns whether to keep this frame; `lifted` tells that the finger is leaving.
    bool see(int area, int darkest, std::int64_t nowMs, bool& lifted) {
        lifted = false;
        if (!counted) {
            counted = true;
            bestArea = area;
            lowestGrey = darkest;
            grewAtMs = nowMs;
            return true;
        }
        const bool larger = area > bestArea;
        const bool asGood = area >= bestArea - 200 && darkest <= lowestGrey;
        lifted = area < bestArea - 100 && darkest > lowestGrey;
        if (larger) {
            bestArea = area;
            grewAtMs = nowMs;
        }
        lowestGrey = std::min(lowestGrey, darkest);
        return !lifted && (larger || asGood);
    }
};

} // namespace

AutoCaptureResult runAutoCapture(int ch, int timeoutMs, int* live) {
    ActiveCapture activeCapture;
    DeviceSession& d = session();
    AutoCaptureResult result;
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS) {
        result.code = rc;
        return result;
    }
    int width, height;
    {
        vz::LockGuard guard(d.frameWorkLock);
        width = d.captureWindow.width;
        height = d.captureWindow.height;
    }
    std::vector<std::uint8_t> frame;
    try {
        frame.resize(static_cast<std::size_t>(width) * height);
        result.frame.resize(frame.size());
    } catch (const std::bad_alloc&) {
        result.code = LIVESCAN_ERROR_MEMORY;
        return result;
    }
    result.width = width;
    result.height = height;

    // The time-out is measured at full precision: whole milliseconds could end it up to
    // one millisecond before the caller's time is up.
    const auto start = std::chrono::steady_clock::now();
    const auto timeout = std::chrono::milliseconds(std::max(0, timeoutMs));
    FingerTrack track;
    for (bool first = true;; first = false) {
        if (!first)
            d.waitForChange(kGrabPause);
        if (d.autoCaptureCancelled()) {
            result.code = LIVESCAN_ERROR_AUTO_CANCELLED;
            return result;
        }
        const std::int64_t nowMs = vz::steadyMilliseconds();
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() - start >= timeout) {
            result.code = track.counted ? LIVESCAN_SUCCESS : LIVESCAN_ERROR_AUTO_TIMEOUT;
            return result;
        }
        if (!takePreviewFrame(frame.data(), width, height, kPreviewFrameWait)) {
            if (previewRunning())
                continue;  // the preview is busy or its window size changed: ask again
            int rc;
            {
                vz::LockGuard guard(d.frameWorkLock);
                if (d.captureWindow.width != width || d.captureWindow.height != height)
                    continue;  // sized for the window of the call, never another
                rc = beginCapture(ch);
                if (rc == LIVESCAN_SUCCESS) {
                    rc = grabWindowFrame(ch, frame.data(), frame.size(), true);
                    endCapture(ch);
                }
            }
            if (rc < 0) {
                result.code = rc;
                return result;
            }
        }

        vz::Rect box;  // in blocks, right and bottom outside
        int darkest = 255;
        const int score = fingerQualityWithBox(height, width, frame.data(), &box, &darkest);
        publishScore(live, score);
        if (score < d.qualityThreshold) {
            if (track.counted) {
                result.code = LIVESCAN_SUCCESS;
                return result;
            }
            result.quality = score;
            continue;
        }
        const bool firstCount = !track.counted;
        const int boxWidth = vz::halfopen::width(box), boxHeight = vz::halfopen::height(box);
        bool lifted = false;
        if (track.see(boxWidth * boxHeight, darkest, nowMs, lifted)) {
            result.frame.swap(frame);
            frame.resize(result.frame.size());
            result.quality = score;
        }
        if (lifted) {
            result.code = LIVESCAN_SUCCESS;
            return result;
        }
        if (timeoutMs >= 0 && ((firstCount && boxHeight > 41 && boxWidth > 23) ||
                               (!firstCount && nowMs - track.grewAtMs >= kSettleMs))) {
            result.code = LIVESCAN_SUCCESS;
            return result;
        }
    }
}

} // namespace scancore

using namespace scancore;

namespace {

// The kept frame as scancore's bitmap image, marked like every delivered frame.
void fillBitmap(AutoCaptureResult& r, unsigned char* bitmap) {
    markAndWriteBitmap(r.frame.data(), r.width, r.height, bitmap);
}

} // namespace

extern "C" {

VZ_EXPORT int VZ_CALL LIVESCAN_AutoBeginCapture(int ch, const char* fileName, int mode, int* quality) {
    if (!session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (!fileName)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (mode != 1)
        return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED);
    AutoCaptureResult r = runAutoCapture(ch, -1, quality);
    publishScore(quality, r.quality);
    if (r.code != LIVESCAN_SUCCESS)
        return fail(r.code);
    std::vector<std::uint8_t> file(bitmapFileBytes(r.width, r.height));
    fillBitmap(r, file.data());
    return writeWholeFile(fileName, file.data(), file.size()) ? LIVESCAN_SUCCESS
                                                              : fail(LIVESCAN_ERROR_DEVICE_DENIED);
}

VZ_EXPORT int VZ_CALL LIVESCAN_AutoBeginCaptureMem(int ch, unsigned char* bitmap, int* quality) {
    if (!session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (!bitmap)
        return fail(LIVESCAN_ERROR_PARAMETER);
    AutoCaptureResult r = runAutoCapture(ch, -1, quality);
    publishScore(quality, r.quality);
    if (r.code != LIVESCAN_SUCCESS)
        return fail(r.code);
    fillBitmap(r, bitmap);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_AutoGetFPBmpData(int ch, unsigned char* bitmap, int timeoutMs) {
    if (!session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (!bitmap)
        return fail(LIVESCAN_ERROR_PARAMETER);
    AutoCaptureResult r = runAutoCapture(ch, std::max(0, timeoutMs), nullptr);
    if (r.code != LIVESCAN_SUCCESS)
        return fail(r.code);
    fillBitmap(r, bitmap);
    return LIVESCAN_SUCCESS;
}

} // extern "C"
