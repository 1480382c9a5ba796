#include "scancore/driver/preview_window.h"

#include "scancore/driver/capture.h"
#include "scancore/driver/frame_pipeline.h"
#include "scancore/driver/device_session.h"
#include "platform/x11_canvas.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace scancore {
namespace {

using Preview = PreviewState;

Preview& preview() { return session().preview; }

thread_local bool onPreviewThread = false;

template <typename T> T loadCallback(T& slot) { return std::atomic_ref<T>(slot).load(); }
template <typename T> void storeCallback(T& slot, T value) { std::atomic_ref<T>(slot).store(value); }

void handOff(Preview& p, const std::uint8_t* frame, int width, int height) {
    if (p.waiters.load() == 0)
        return;
    {
        std::lock_guard<std::mutex> guard(p.frameMutex);
        p.frame.assign(frame, frame + static_cast<std::size_t>(width) * height);
        p.frameWidth = width;
        p.frameHeight = height;
        ++p.frameNumber;
    }
    p.frameArrived.notify_all();
}

ScanVideoRect hostRect(const vz::Rect& r) { return ScanVideoRect{r.left, r.top, r.right, r.bottom}; }

void showFrame(Preview& p, vz::X11Canvas& canvas, VzWindowId& drawn, std::uint8_t* frame, int width, int height) {
    VzWindowId window;
    vz::Rect target{};
    bool hasTarget;
    vz::Palette palette;
    {
        std::lock_guard<std::mutex> guard(p.state);
        window = p.window;
        hasTarget = p.hasTarget;
        target = p.target;
        palette = p.palette;
    }
    if (window == VZ_NO_WINDOW)
        return;
    if (drawn != window) {
        canvas.redraw(drawn);
        drawn = window;
    }
    if (!hasTarget && !canvas.clientRect(window, &target))
        target = vz::Rect{};

    DeviceSession& d = session();
    // The host gets copies: what it does to them cannot change how much we draw.
    int drawnByHost = 0;
    if (auto begin = loadCallback(d.beginVideo)) {
        ScanVideoRect rect = hostRect(target);
        int w = width, h = height;
        try {
            drawnByHost = begin(nullptr, &rect, frame, &w, &h);
        } catch (...) {
        }
    }
    if (!drawnByHost)
        canvas.draw(window, target, frame, width, height, palette);
    if (auto end = loadCallback(d.endVideo)) {
        ScanVideoRect rect = hostRect(target);
        try {
            end(nullptr, &rect, frame, width, height);
        } catch (...) {
        }
    }
}

constexpr auto kRetryPause = std::chrono::milliseconds(10);

void run(std::stop_token stop) {
    onPreviewThread = true;
    Preview& p = preview();
    DeviceSession& d = session();
    d.previewStarted();
    vz::X11Canvas canvas;
    VzWindowId drawn = VZ_NO_WINDOW;
    std::vector<std::uint8_t> frame(kWindowBufferBytes);
    while (!stop.stop_requested()) {
        int rc, width = 0, height = 0;
        {
            vz::LockGuard guard(d.frameWorkLock);
            const int ch = std::max(0, d.currentChannel.load());
            rc = beginCapture(ch);
            if (rc == LIVESCAN_SUCCESS) {
                width = d.captureWindow.width;
                height = d.captureWindow.height;
                rc = grabWindowFrame(ch, frame.data(), frame.size(), true);
                endCapture(ch);
            }
        }
        if (rc < 0) {
            std::unique_lock<std::mutex> lock(p.pauseMutex);
            p.pause.wait_for(lock, stop, kRetryPause, [] { return false; });
            continue;
        }
        handOff(p, frame.data(), width, height);
        showFrame(p, canvas, drawn, frame.data(), width, height);
    }
    canvas.redraw(drawn);
    d.previewStopped();
    p.frameArrived.notify_all();
}

// Joins threads that were asked to stop from inside themselves.
void reapRetired(Preview& p) {
    if (onPreviewThread)
        return;
    std::vector<std::unique_ptr<vz::Thread>> done;
    {
        std::lock_guard<std::mutex> guard(p.control);
        done.swap(p.retired);
    }
    for (auto& t : done)
        t->join();
}

bool runningLocked(const Preview& p) { return p.thread && p.thread->running() && !p.thread->stopRequested(); }

} // namespace

bool previewRunning() {
    Preview& p = preview();
    std::lock_guard<std::mutex> guard(p.control);
    return runningLocked(p);
}

void stopPreview() {
    Preview& p = preview();
    std::unique_ptr<vz::Thread> stopping;
    {
        std::lock_guard<std::mutex> guard(p.control);
        {
            std::lock_guard<std::mutex> state(p.state);
            p.window = VZ_NO_WINDOW;
            p.hasTarget = false;
        }
        stopping = std::move(p.thread);
        if (stopping)
            stopping->requestStop();
        if (stopping && onPreviewThread) {
            p.retired.push_back(std::move(stopping));
            return;
        }
    }
    p.frameArrived.notify_all();
    if (stopping)
        stopping->join();
    reapRetired(p);
}

int attachPreviewWindow(VzWindowId window, const vz::Rect* target) {
    Preview& p = preview();
    if (window == VZ_NO_WINDOW || window == VZ_INVALID_WINDOW) {
        stopPreview();
        return LIVESCAN_SUCCESS;
    }
    reapRetired(p);
    std::lock_guard<std::mutex> guard(p.control);
    const bool running = runningLocked(p);
    {
        std::lock_guard<std::mutex> state(p.state);
        if (running && p.window == window) {
            // The same window keeps its thread; a new target rectangle still applies.
            if (target) {
                p.target = *target;
                p.hasTarget = true;
            }
            return LIVESCAN_SUCCESS;
        }
    }
    if (!vz::isX11Window(window))
        return LIVESCAN_ERROR_PARAMETER;
    {
        std::lock_guard<std::mutex> state(p.state);
        p.window = window;
        p.hasTarget = target != nullptr;
        p.target = target ? *target : vz::Rect{};
    }
    if (running)
        return LIVESCAN_SUCCESS;
    {
        std::lock_guard<std::mutex> state(p.state);
        p.palette = vz::greyPalette();  // every preview starts grey
    }
    if (p.thread) {  // ended on its own, or asked to stop from inside
        if (onPreviewThread)
            p.retired.push_back(std::move(p.thread));
        else
            p.thread->join();
        p.thread.reset();
    }
    auto thread = std::make_unique<vz::Thread>();
    if (!thread->start(run, vz::Thread::Priority::AboveNormal)) {
        std::lock_guard<std::mutex> state(p.state);
        p.window = VZ_NO_WINDOW;
        return LIVESCAN_ERROR_DEVICE_DENIED;
    }
    p.thread = std::move(thread);
    return LIVESCAN_SUCCESS;
}

bool takePreviewFrame(std::uint8_t* target, int width, int height, std::chrono::milliseconds timeout) {
    Preview& p = preview();
    if (!target || !previewRunning())
        return false;
    ++p.waiters;
    std::unique_lock<std::mutex> lock(p.frameMutex);
    const std::uint64_t before = p.frameNumber;
    const bool arrived = p.frameArrived.wait_for(lock, timeout, [&] { return p.frameNumber != before; });
    const bool fits = arrived && p.frameWidth == width && p.frameHeight == height;
    if (fits)
        std::memcpy(target, p.frame.data(), static_cast<std::size_t>(width) * height);
    lock.unlock();
    --p.waiters;
    return fits;
}

} // namespace scancore

using namespace scancore;

extern "C" {

VZ_EXPORT int VZ_CALL LIVESCAN_SetBeginVideo(LIVESCAN_BeginVideoProc callback) {
    if (!session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    storeCallback(session().beginVideo, callback);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetEndVideo(LIVESCAN_EndVideoProc callback) {
    if (!session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    storeCallback(session().endVideo, callback);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetVideoWindow(VzWindowId window) {
    if (!session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    return record(attachPreviewWindow(window, nullptr));
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetVideoWindowEx(VzWindowId window, int x, int y, int width, int height) {
    if (!session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    // An empty rectangle means the whole client area, as with LIVESCAN_SetVideoWindow.
    if (width <= 0 || height <= 0)
        return record(attachPreviewWindow(window, nullptr));
    const long long right = static_cast<long long>(x) + width, bottom = static_cast<long long>(y) + height;
    if (right > 0x7FFFFFFF || bottom > 0x7FFFFFFF)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const vz::Rect target{x, y, static_cast<int>(right), static_cast<int>(bottom)};
    return record(attachPreviewWindow(window, &target));
}

VZ_EXPORT int VZ_CALL LIVESCAN_CancelSetVideoWindow(int) { return LIVESCAN_SetVideoWindow(VZ_NO_WINDOW); }

VZ_EXPORT int VZ_CALL LIVESCAN_ChangePalette(int first, int count, const unsigned char* palette) {
    if (first < 0 || first > 255 || count < 1 || first + count > 256 || !palette)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (!session().isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (!previewRunning())
        return fail(LIVESCAN_ERROR_NO_PREVIEW);
    Preview& p = preview();
    std::lock_guard<std::mutex> guard(p.state);
    for (int i = 0; i < count; ++i) {
        const unsigned char* entry = palette + 4 * i;
        p.palette[first + i] = {entry[0], entry[1], entry[2]};
    }
    return LIVESCAN_SUCCESS;
}

} // extern "C"
