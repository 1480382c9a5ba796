#include "capture/multilibrary/capture_thread.h"

#include <chrono>

namespace vz::capture {

bool CaptureThread::start(std::function<bool()> poll)
{
    stopEvent_.reset();
    return thread_.start([this, poll = std::move(poll)](std::stop_token stop) {
        while (!stop.stop_requested())
            if (!poll())
                stopEvent_.wait(std::chrono::milliseconds(5));
    });
}

void CaptureThread::stop()
{
    stopEvent_.set();
    thread_.requestStop();
    thread_.join();
}

} // namespace vz::capture
