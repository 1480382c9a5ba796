// The capture thread of the polled families: polls its library until stopped, pausing briefly
// after a poll that took nothing. Stopped by its flag and event, and joined.
#pragma once

#include "platform/sync.h"

#include <functional>

namespace vz::capture {

class CaptureThread {
public:
    ~CaptureThread() { stop(); }
    // `poll` returns true when it took an image.
    bool start(std::function<bool()> poll);
    // Returns once the thread has ended; a poll under way is waited for.
    void stop();

private:
    Event stopEvent_{Event::Reset::Manual};
    Thread thread_;
};

} // namespace vz::capture
