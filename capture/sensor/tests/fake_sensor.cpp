// A scripted stand-in for the camera-sensor scanner library: the frames it delivers come
// from the test, through a frame thread of its own, as a real sensor's would.
#include "capture/sensor/finger_sensor.h"
#include "capture/sensor/tests/fake_sensor_control.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The handle holds nothing the calls depend on: they work on the one shared Fake, so two handles
// would see the same frames, trace and counters.
struct OgfSensor {
    int id;
};

namespace {

struct Frame {
    int width = 0, height = 0;  // width 0: a failed read
    std::vector<unsigned char> pixels;
    bool queued = false;        // from the test's queue, not the idle frame
};

// One lock guards all of this, and one condition variable serves the frame thread, blocked reads
// and waiting tests alike. Waits therefore carry a predicate, and changes go out with notify_all,
// since notify_one could wake a waiter that has no use for the change.
struct Fake {
    std::mutex lock;
    std::condition_variable changed;
    int openResult = 0;
    std::deque<Frame> queue;
    Frame idle;
    bool held = false;
    bool opened = false;
    bool producing = false;
    // The frame the frame thread has delivered and no read has taken yet.
    bool delivered = false;
    Frame current;
    // Both counts go up before a read blocks and come down once it has the lock back, so whoever
    // holds the lock and sees one above zero knows that a read has not returned.
    int readsWaiting = 0;
    int readsRunning = 0;
    int framesRead = 0;
    std::string trace;
    std::thread producer;

    Fake() { idle = blank(); }
    static Frame blank()
    {
        Frame f;
        f.width = OGF_FRAME_WIDTH;
        f.height = OGF_FRAME_HEIGHT;
        f.pixels.assign(std::size_t(f.width) * f.height, 0);
        return f;
    }
    void note(const std::string& word)
    {
        if (!trace.empty())
            trace += ' ';
        trace += word;
    }
    // The frame thread: one frame per period, each kept until a read takes it.
    void produce()
    {
        std::unique_lock g(lock);
        while (producing) {
            // The wait gives up the lock so that reads and scripting calls can get in. A free slot
            // ends it at once, so the millisecond bounds the wait and does not pace the frames;
            // after a timeout the conditions are checked again below.
            changed.wait_for(g, std::chrono::milliseconds(1),
                             [this] { return !producing || (!delivered && !held); });
            if (!producing || delivered || held)
                continue;
            if (!queue.empty()) {
                current = std::move(queue.front());
                current.queued = true;
                queue.pop_front();
            } else {
                // Copied, not moved, because the idle frame is played again and again; the copy
                // also clears the queued mark.
                current = idle;
            }
            delivered = true;
            changed.notify_all();
        }
    }
};

Fake& fake()
{
    static Fake f;
    return f;
}

// Needs the lock held through g and returns with it held, though other threads may have run in
// between. The frame thread must take the lock to leave its wait, so joining without unlocking
// would deadlock. Moving the thread out first leaves producer empty, so it is joined only once.
void stopProducer(std::unique_lock<std::mutex>& g)
{
    Fake& f = fake();
    f.producing = false;
    f.changed.notify_all();
    if (f.producer.joinable()) {
        std::thread t = std::move(f.producer);
        g.unlock();
        t.join();
        g.lock();
    }
}

} // namespace

extern "C" {

VZ_EXPORT OgfSensor* VZ_CALL OGF_Create(void)
{
    std::lock_guard g(fake().lock);
    fake().note("create");
    return new OgfSensor{1};
}

VZ_EXPORT int VZ_CALL OGF_Open(OgfSensor* sensor, int index, int preview, double x, double y)
{
    std::unique_lock g(fake().lock);
    Fake& f = fake();
    char word[64];
    std::snprintf(word, sizeof word, "open(%d,%d,%g,%g)", index, preview, x, y);
    // Noted before the checks, so a refused open shows in the trace too. %g writes 0.0 as 0, which
    // gives words like open(0,1,0,0).
    f.note(word);
    if (!sensor || !f.openResult)
        return 0;
    f.opened = true;
    f.producing = true;
    // A frame left from an earlier open must not reach the first read of this one.
    f.delivered = false;
    f.producer = std::thread([&f] { f.produce(); });
    return 1;
}

VZ_EXPORT int VZ_CALL OGF_SetGain(OgfSensor*, int gain)
{
    std::lock_guard g(fake().lock);
    fake().note("gain(" + std::to_string(gain) + ")");
    return 1;
}

VZ_EXPORT int VZ_CALL OGF_SetExposure(OgfSensor*, int exposure)
{
    std::lock_guard g(fake().lock);
    fake().note("exposure(" + std::to_string(exposure) + ")");
    return 1;
}

VZ_EXPORT int VZ_CALL OGF_ReadImage(OgfSensor* sensor, unsigned char* buffer, int capacity,
                                    int* width, int* height)
{
    std::unique_lock g(fake().lock);
    Fake& f = fake();
    if (!f.opened) {
        f.note("FAULT:read-while-closed");
        return 0;
    }
    ++f.readsRunning;
    ++f.readsWaiting;
    f.changed.notify_all();
    f.changed.wait(g, [&f] { return f.delivered || !f.opened; });
    --f.readsWaiting;
    int result = 0;
    // A frame already delivered is handed out even if the sensor was closed meanwhile; a wake by
    // closing alone returns 0 and leaves the size untouched.
    if (f.delivered) {
        f.delivered = false;
        ++f.framesRead;
        const Frame& frame = f.current;
        *width = frame.width;
        *height = frame.height;
        // The size is reported even when nothing is copied. A 5000 x 5000 frame needs 25000000
        // bytes, so a buffer of 307200 stays untouched and the read fails, while a 320 x 240 frame
        // needs 76800 and is copied.
        const std::size_t bytes = std::size_t(frame.width) * std::size_t(frame.height);
        if (frame.width > 0 && capacity >= 0 && bytes <= std::size_t(capacity)) {
            std::memcpy(buffer, frame.pixels.data(), bytes);
            result = 1;
        }
    }
    --f.readsRunning;
    f.changed.notify_all();
    return result;
}

VZ_EXPORT int VZ_CALL OGF_Close(OgfSensor*)
{
    std::unique_lock g(fake().lock);
    Fake& f = fake();
    f.note(f.readsRunning ? "FAULT:close-during-read" : "close");
    // Cleared before the frame thread is stopped, whose notify then also wakes a blocked read,
    // even under a hold.
    f.opened = false;
    stopProducer(g);
    return 1;
}

VZ_EXPORT void VZ_CALL OGF_Destroy(OgfSensor* sensor)
{
    std::lock_guard g(fake().lock);
    fake().note(fake().readsRunning ? "FAULT:destroy-during-read" : "destroy");
    delete sensor;
}

VZ_EXPORT void FAKE_OGF_Reset(int openResult)
{
    std::unique_lock g(fake().lock);
    Fake& f = fake();
    // The frame thread has to be gone before the script is cleared, or it could still deliver an
    // old frame. The two read counts are not reset, because each read lowers its own.
    stopProducer(g);
    f.openResult = openResult;
    f.queue.clear();
    f.idle = Fake::blank();
    f.held = false;
    f.opened = false;
    f.delivered = false;
    f.framesRead = 0;
    f.trace.clear();
}

VZ_EXPORT void FAKE_OGF_QueueFrame(const unsigned char* pixels, int width, int height, int count)
{
    Frame frame;
    frame.width = width;
    frame.height = height;
    if (width > 0 && height > 0) {
        const std::size_t bytes = std::size_t(width) * std::size_t(height);
        frame.pixels = pixels ? std::vector<unsigned char>(pixels, pixels + bytes)
                              : std::vector<unsigned char>(bytes, 128);
    }
    std::lock_guard g(fake().lock);
    for (int i = 0; i < count; ++i)
        fake().queue.push_back(frame);
    fake().changed.notify_all();
}

VZ_EXPORT int FAKE_OGF_QueueFrameFile(const char* path, int width, int height, int count)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives no bytes and so fails the size check.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (width <= 0 || height <= 0 || bytes.size() != std::size_t(width) * std::size_t(height))
        return 0;
    FAKE_OGF_QueueFrame(bytes.data(), width, height, count);
    return 1;
}

VZ_EXPORT void FAKE_OGF_SetIdleFrame(const unsigned char* pixels, int width, int height)
{
    std::lock_guard g(fake().lock);
    Frame& idle = fake().idle;
    idle.width = width;
    idle.height = height;
    idle.pixels.assign(pixels, pixels + std::size_t(width) * std::size_t(height));
}

VZ_EXPORT void FAKE_OGF_Hold(int held)
{
    std::lock_guard g(fake().lock);
    fake().held = held != 0;
    fake().changed.notify_all();
}

VZ_EXPORT int FAKE_OGF_WaitBlocked(int timeoutMs)
{
    std::unique_lock g(fake().lock);
    Fake& f = fake();
    // A hold stops only new deliveries. While an earlier frame is still there, a read could take
    // it and return, so that frame has to be gone before a waiting read counts as blocked.
    return f.changed.wait_for(g, std::chrono::milliseconds(timeoutMs),
                              [&f] { return f.held && !f.delivered && f.readsWaiting > 0; })
               ? 1
               : 0;
}

VZ_EXPORT int FAKE_OGF_WaitQueueRead(int timeoutMs)
{
    std::unique_lock g(fake().lock);
    Fake& f = fake();
    // An empty queue is not enough, as its last frame may still lie in current, unread. An idle
    // frame lying there does not matter.
    return f.changed.wait_for(g, std::chrono::milliseconds(timeoutMs),
                              [&f] { return f.queue.empty() && !(f.delivered && f.current.queued); })
               ? 1
               : 0;
}

VZ_EXPORT int FAKE_OGF_FramesRead(void)
{
    std::lock_guard g(fake().lock);
    return fake().framesRead;
}

VZ_EXPORT int FAKE_OGF_Trace(char* text, int capacity)
{
    std::lock_guard g(fake().lock);
    const std::string& t = fake().trace;
    if (capacity <= 0)
        return 0;
    const std::size_t n = std::min(t.size(), std::size_t(capacity - 1));
    std::memcpy(text, t.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

} // extern "C"
