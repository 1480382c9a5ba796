// The capture thread: reads frames from scancore without pause, stitches rolled prints
// through the mosaic relay while a roll mode is set, and hands every frame on.
#include "adapters/scanwire/connection.h"
#include "adapters/scanwire/target_binding.h"

#include <cstring>
#include <thread>

namespace scanwire {
namespace {

constexpr auto kIdlePause = std::chrono::milliseconds(50);
constexpr int kWidestRoll = 720;  // frames this wide or high are never rolled

void sleepUnlessStopped(const std::stop_token& stop, std::chrono::milliseconds pause) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, stop, pause, [] { return false; });
}

// One roll through the mosaic relay: live frames go into `input` while a print is
// stitched into the capture buffer, which keeps the finished print afterwards.
class Roller {
public:
    explicit Roller(Connection& c) : c_(c) {}

    std::uint8_t* target() { return intoInput_ ? input_.data() : c_.captureBuffer.data(); }
    bool rolling() const { return rolling_; }

    void resize(int width, int height) {
        if (!input_.empty())
            input_.assign(static_cast<std::size_t>(width + 32) * (height + 32), 255);
    }

    void step(int width, int height) {
        const MosaicTable& m = mosaic();
        const std::size_t bytes = static_cast<std::size_t>(width) * height;
        if (!rolling_) {
            if (!m.IsFinger || width >= kWidestRoll || height >= kWidestRoll)
                return;
            int finger;
            {
                vz::LockGuard guard(c_.mosaicLock);
                finger = m.IsFinger(target(), width, height);
            }
            if (finger > 0) {
                if (intoInput_)
                    std::memcpy(c_.captureBuffer.data(), input_.data(), bytes);
                int started;
                {
                    vz::LockGuard guard(c_.mosaicLock);
                    started = m.Start ? m.Start(c_.captureBuffer.data(), width, height) : MOSAIC_ERROR_NOT_IMPLEMENTED;
                }
                if (started != MOSAIC_ERROR_SUCCESS)
                    return;
                if (input_.size() < bytes)
                    input_.assign(static_cast<std::size_t>(width + 32) * (height + 32), 255);
                intoInput_ = true;
                rolling_ = true;
            } else if (finger == 0) {
                // No finger on the glass: the host sees a blank frame (or the last print).
                std::memset(target(), 255, bytes);
            }
            // A failing finger test is no reason to hide the live picture.
            return;
        }
        int result;
        {
            vz::LockGuard guard(c_.mosaicLock);
            result = m.DoMosaic ? m.DoMosaic(input_.data(), width, height) : MOSAIC_ERROR_NOT_IMPLEMENTED;
        }
        if (result > 0)
            return;
        stop();
        // A refused frame ends the roll without a print worth keeping.
        if (result < 0)
            intoInput_ = false;
    }

    // Ends a roll under way.
    void stop() {
        if (!rolling_)
            return;
        const MosaicTable& m = mosaic();
        vz::LockGuard guard(c_.mosaicLock);
        if (m.Stop)
            m.Stop();
        rolling_ = false;
    }

    void leaveInput() { intoInput_ = false; }

private:
    Connection& c_;
    std::vector<std::uint8_t> input_;
    bool intoInput_ = false;
    bool rolling_ = false;
};

void handOn(Connection& c, int width, int height, std::uint64_t generation) {
    if (!c.handoff.publish(c.captureBuffer.data(), width, height, generation))
        return;
    if (Fp_FrameCallback callback = c.frameCallback.load()) {
        try {
            callback(c.captureBuffer.data(), width * height);
        } catch (...) {
        }
    }
    if (c.display)
        c.display->passFrame(c.captureBuffer.data(), width, height);
}

void run(std::stop_token stop) {
    Connection& c = connection();
    const ScancoreEntries& s = scancore();
    const MosaicTable& m = mosaic();
    int width = c.captureWidth, height = c.captureHeight;
    if (m.Init) {
        vz::LockGuard guard(c.mosaicLock);
        c.mosaicOpen = m.Init() == MOSAIC_ERROR_SUCCESS;
    }
    Roller roller(c);
    while (!stop.stop_requested()) {
        if (width != c.captureWidth || height != c.captureHeight) {
            width = c.captureWidth;
            height = c.captureHeight;
            roller.resize(width, height);
        }
        const std::size_t bytes = static_cast<std::size_t>(width) * height;
        if (bytes == 0 || bytes > c.captureBuffer.size()) {
            sleepUnlessStopped(stop, kIdlePause);
            continue;
        }
        if (c.pauseCount.load() != 0) {
            sleepUnlessStopped(stop, kIdlePause);
            handOn(c, width, height, c.handoff.generation());
            continue;
        }
        // Without a roll mode live frames go where the host sees them, not behind a kept print.
        if (c.rollMode.load() == SCANWIRE_ROLL_OFF && !roller.rolling())
            roller.leaveInput();
        int rc = s.LIVESCAN_BeginCapture(0);
        if (rc == LIVESCAN_SUCCESS)
            rc = s.LIVESCAN_GetFPRawData(0, roller.target());
        s.LIVESCAN_EndCapture(0);
        if (rc != LIVESCAN_SUCCESS) {
            sleepUnlessStopped(stop, kIdlePause);
            continue;
        }
        std::uint64_t generation;
        if (c.handoff.takeBlankRequest(&generation)) {
            std::memset(roller.target(), 255, bytes);
            // What the host is shown becomes blank too, also while a print is kept.
            if (!roller.rolling())
                std::memset(c.captureBuffer.data(), 255, bytes);
        }
        const int mode = c.rollMode.load();
        if (mode <= MOSAIC_ROLL_MODE_MAX || roller.rolling())
            roller.step(width, height);
        if (roller.rolling() && c.rollMode.load() == SCANWIRE_ROLL_OFF) {
            roller.stop();
            roller.leaveInput();
        }
        handOn(c, width, height, generation);
    }
    roller.stop();
    if (m.Close) {
        vz::LockGuard guard(c.mosaicLock);
        m.Close();
        c.mosaicOpen = false;
    }
}

} // namespace

bool startCapture() {
    return connection().captureThread.start(run, vz::Thread::Priority::AboveNormal);
}

void stopCapture() {
    Connection& c = connection();
    c.captureThread.requestStop();
    c.captureThread.join();
}

} // namespace scanwire
