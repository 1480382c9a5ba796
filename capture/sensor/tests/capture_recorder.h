// A listener that keeps what a capture reported, for tests to wait on and compare.
#pragma once

#include "capture/sensor/sensor_capture.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace vz::capture::testing {

class CaptureRecorder : public SensorCapture::Listener {
public:
    using State = SensorCapture::State;

    void stateChanged(State state) override
    {
        std::lock_guard g(lock_);
        states_.push_back(state);
        changed_.notify_all();
    }
    void stitched(int result, bool written) override
    {
        std::lock_guard g(lock_);
        results_.push_back(result);
        writes_.push_back(written);
        changed_.notify_all();
    }

    std::vector<State> states() const
    {
        std::lock_guard g(lock_);
        return states_;
    }
    std::vector<int> results() const
    {
        std::lock_guard g(lock_);
        return results_;
    }
    std::vector<bool> writes() const
    {
        std::lock_guard g(lock_);
        return writes_;
    }
    // True once `done` holds for what was recorded (checked on every report), false
    // after `timeout`.
    bool waitFor(const std::function<bool(const std::vector<State>&, const std::vector<int>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock g(lock_);
        return changed_.wait_for(g, timeout, [&] { return done(states_, results_); });
    }
    // Waits until the capture entered `state` for the `nth` time (1 = first).
    bool waitForState(State state, int nth = 1)
    {
        return waitFor([&](const std::vector<State>& states, const std::vector<int>&) {
            int seen = 0;
            for (State s : states)
                seen += s == state;
            return seen >= nth;
        });
    }
    bool waitForResults(std::size_t count)
    {
        return waitFor([&](const std::vector<State>&, const std::vector<int>& results) {
            return results.size() >= count;
        });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<State> states_;
    std::vector<int> results_;
    std::vector<bool> writes_;
};

} // namespace vz::capture::testing
