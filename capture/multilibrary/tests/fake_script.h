// What every scripted fake library of these tests shares: frames and bitmap bytes to hand
// out, queued results, a call log, a capture that can be made to block, and events sent
// from a thread of the fake's own. Each fake module holds one Script.
#pragma once

#include "vz_export.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fakelib {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

struct Script {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Frame> frames;         // handed out in order; the last one repeats
    std::optional<Frame> lastFrame;
    std::deque<std::vector<std::uint8_t>> rawFiles;  // bitmap files handed out as they are
    std::map<std::string, std::deque<long>> results;
    std::map<std::string, long> values;
    std::vector<std::string> calls;
    std::map<std::string, int> counts;
    bool blocking = false;
    int inside = 0;
    int violations = 0;
    int pendingEvents = 0;

    void reset();
    void log(const std::string& call);
    void count(const std::string& call);
    long result(const std::string& name, long fallback);
    long value(const std::string& name, long fallback);
    std::optional<Frame> nextFrame();
    std::optional<std::vector<std::uint8_t>> nextRawFile();
    // A capture call: counted as inside while it blocks (at most `kBlockMs`).
    void enterCapture();
    void leaveCapture();
    // A release of the device while a capture call is inside is what the tests look for.
    void checkNotInside();
};

inline constexpr int kBlockMs = 150;

Script& script();

// An 8-bit grey BMP file of the frame (bottom-up rows, grey palette).
std::vector<std::uint8_t> greyBitmap(const Frame& frame);

// A thread that calls `deliver` once for each event the test fires, until stopped.
class EventThread {
public:
    void start(std::function<void()> deliver);
    void stop();
    ~EventThread() { stop(); }

private:
    std::thread thread_;
    bool stopping_ = false;
};

} // namespace fakelib

// The control interface every fake exports beside its maker's names.
extern "C" {
VZ_EXPORT void fake_reset(void);
VZ_EXPORT void fake_push_frame(const unsigned char* pixels, int width, int height);
VZ_EXPORT void fake_push_file(const unsigned char* bytes, int size);
VZ_EXPORT void fake_queue_result(const char* name, long value);
VZ_EXPORT void fake_set_value(const char* name, long value);
VZ_EXPORT void fake_set_blocking(int on);
VZ_EXPORT int fake_wait_inside(int timeoutMs);
VZ_EXPORT int fake_wait_count(const char* name, int atLeast, int timeoutMs);
VZ_EXPORT int fake_count(const char* name);
VZ_EXPORT int fake_calls(char* buffer, int size);
VZ_EXPORT int fake_violations(void);
VZ_EXPORT void fake_fire(int events);
}
