// The display of a connection: a thread that draws each frame the capture thread passes
// on into an off-screen pixmap, lets the host draw over it, and shows it in the host's
// window or in a floating window of our own.
#pragma once

#include "platform/sync.h"
#include "platform/x11_canvas.h"
#include "scanwire.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace scanwire {

class FrameDisplay {
public:
    // SCANWIRE_OK, or the error code of why there is no display.
    static int create(VzWindowId window, const ScanwireRect& rect, int frameWidth, int frameHeight,
                      std::unique_ptr<FrameDisplay>* display);
    // Stops the display thread, then drops the windows and pictures.
    ~FrameDisplay();
    FrameDisplay(const FrameDisplay&) = delete;
    FrameDisplay& operator=(const FrameDisplay&) = delete;

    // Capture thread: a copy of the frame is shown next.
    void passFrame(const std::uint8_t* frame, int width, int height);

    void setDrawCallback(Fp_DrawCallback callback) { drawCallback_.store(callback); }
    // Window 0 makes a new floating window; a null rect keeps the destination's size.
    bool setWindow(VzWindowId window, const ScanwireRect* rect);
    // The first `count` colours, from entries blue, green, red, reserved; waits until no
    // frame is being drawn.
    void changePalette(const std::uint8_t* entries, int count);

    // Where frames are shown (the floating window when there is one).
    VzWindowId targetWindow();
    // Frames drawn so far.
    std::uint64_t framesShown() const { return framesShown_.load(); }

private:
    FrameDisplay() = default;
    bool retarget(VzWindowId window, const ScanwireRect& rect);
    void run(std::stop_token stop);
    void show();

    // Frames passed on by the capture thread.
    std::mutex frameMutex_;
    std::vector<std::uint8_t> frame_;
    int frameWidth_ = 0, frameHeight_ = 0;
    bool framePending_ = false;

    // Everything below is used under drawLock_, by the display thread and the host's.
    vz::Lock drawLock_;
    vz::X11Canvas canvas_;
    VzWindowId target_ = VZ_NO_WINDOW;
    VzWindowId floating_ = VZ_NO_WINDOW;
    ScanwireRect area_{0, 0, 1, 1};  // as last given: on the screen, or in the host's window
    int destX_ = 0, destY_ = 0, destWidth_ = 1, destHeight_ = 1;
    unsigned long pixmap_ = 0;
    vz::Palette palette_ = vz::greyPalette();
    std::vector<std::uint8_t> drawn_;

    std::atomic<Fp_DrawCallback> drawCallback_{nullptr};
    std::atomic<std::uint64_t> framesShown_{0};
    vz::Event wake_{vz::Event::Reset::Auto};
    vz::Thread thread_;
};

} // namespace scanwire
