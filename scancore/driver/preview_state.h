// What the preview thread shares with the threads that start, stop and read it: its
// thread, the window it draws into, and the frames it hands to automatic captures. The
// session owns it; only the preview (preview_window.cpp) uses its insides.
#pragma once

#include "livescan.h"
#include "platform/rect.h"
#include "platform/sync.h"
#include "platform/x11_canvas.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace scancore {

struct PreviewState {
    std::mutex control;  // starting and stopping the thread
    std::unique_ptr<vz::Thread> thread;
    std::vector<std::unique_ptr<vz::Thread>> retired;  // asked to stop from their own thread

    std::mutex state;  // what the thread draws into, and with which colours
    VzWindowId window = VZ_NO_WINDOW;
    bool hasTarget = false;
    vz::Rect target{};  // right and bottom exclusive, as the canvas and the callbacks take it
    vz::Palette palette = vz::greyPalette();

    // Frames handed to a waiting automatic capture.
    std::mutex frameMutex;
    std::condition_variable frameArrived;
    std::uint64_t frameNumber = 0;
    std::vector<std::uint8_t> frame;
    int frameWidth = 0, frameHeight = 0;
    std::atomic<int> waiters{0};

    // The pause after a failed grab, which a stop request ends at once.
    std::mutex pauseMutex;
    std::condition_variable_any pause;
};

} // namespace scancore
