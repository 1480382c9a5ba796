#include "capture/multilibrary/tests/fake_script.h"

#include <chrono>
#include <cstring>

namespace fakelib {

Script& script()
{
    static Script instance;
    return instance;
}

void Script::reset()
{
    std::lock_guard<std::mutex> guard(lock);
    frames.clear();
    lastFrame.reset();
    rawFiles.clear();
    results.clear();
    values.clear();
    calls.clear();
    counts.clear();
    blocking = false;
    violations = 0;
    pendingEvents = 0;
    changed.notify_all();
}

void Script::log(const std::string& call)
{
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(call);
    ++counts[call];
    changed.notify_all();
}

void Script::count(const std::string& call)
{
    std::lock_guard<std::mutex> guard(lock);
    ++counts[call];
    changed.notify_all();
}

long Script::result(const std::string& name, long fallback)
{
    std::lock_guard<std::mutex> guard(lock);
    auto& queue = results[name];
    if (queue.empty())
        return fallback;
    const long v = queue.front();
    queue.pop_front();
    return v;
}

long Script::value(const std::string& name, long fallback)
{
    std::lock_guard<std::mutex> guard(lock);
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

std::optional<Frame> Script::nextFrame()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!frames.empty()) {
        lastFrame = frames.front();
        frames.pop_front();
    }
    return lastFrame;
}

std::optional<std::vector<std::uint8_t>> Script::nextRawFile()
{
    std::lock_guard<std::mutex> guard(lock);
    if (rawFiles.empty())
        return std::nullopt;
    auto bytes = std::move(rawFiles.front());
    rawFiles.pop_front();
    return bytes;
}

void Script::enterCapture()
{
    std::unique_lock<std::mutex> guard(lock);
    ++inside;
    changed.notify_all();
    if (blocking)
        changed.wait_for(guard, std::chrono::milliseconds(kBlockMs), [this] { return !blocking; });
}

void Script::leaveCapture()
{
    std::lock_guard<std::mutex> guard(lock);
    --inside;
    changed.notify_all();
}

void Script::checkNotInside()
{
    std::lock_guard<std::mutex> guard(lock);
    if (inside > 0)
        ++violations;
}

std::vector<std::uint8_t> greyBitmap(const Frame& frame)
{
    const std::size_t stride = (static_cast<std::size_t>(frame.width) + 3) / 4 * 4;
    std::vector<std::uint8_t> file(1078 + stride * static_cast<std::size_t>(frame.height), 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 1078);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(frame.width));
    put32(22, static_cast<std::uint32_t>(frame.height));
    file[26] = 1;
    file[28] = 8;
    for (int i = 0; i < 256; ++i)
        file[54 + 4 * i] = file[55 + 4 * i] = file[56 + 4 * i] = static_cast<std::uint8_t>(i);
    for (int row = 0; row < frame.height; ++row)
        std::memcpy(file.data() + 1078 + static_cast<std::size_t>(frame.height - 1 - row) * stride,
                    frame.pixels.data() + static_cast<std::size_t>(row) * frame.width,
                    static_cast<std::size_t>(frame.width));
    return file;
}

void EventThread::start(std::function<void()> deliver)
{
    stop();
    {
        std::lock_guard<std::mutex> guard(script().lock);
        stopping_ = false;
    }
    thread_ = std::thread([this, deliver = std::move(deliver)] {
        Script& s = script();
        std::unique_lock<std::mutex> guard(s.lock);
        for (;;) {
            s.changed.wait(guard, [&] { return stopping_ || s.pendingEvents > 0; });
            if (stopping_)
                return;
            --s.pendingEvents;
            guard.unlock();
            deliver();
            guard.lock();
        }
    });
}

void EventThread::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(script().lock);
        stopping_ = true;
        script().changed.notify_all();
    }
    thread_.join();
}

} // namespace fakelib

using fakelib::script;

extern "C" {

void fake_reset(void) { script().reset(); }

void fake_push_frame(const unsigned char* pixels, int width, int height)
{
    fakelib::Frame frame{width, height, std::vector<std::uint8_t>(pixels, pixels + width * height)};
    std::lock_guard<std::mutex> guard(script().lock);
    script().frames.push_back(std::move(frame));
}

void fake_push_file(const unsigned char* bytes, int size)
{
    std::lock_guard<std::mutex> guard(script().lock);
    script().rawFiles.emplace_back(bytes, bytes + size);
}

void fake_queue_result(const char* name, long value)
{
    std::lock_guard<std::mutex> guard(script().lock);
    script().results[name].push_back(value);
}

void fake_set_value(const char* name, long value)
{
    std::lock_guard<std::mutex> guard(script().lock);
    script().values[name] = value;
}

void fake_set_blocking(int on)
{
    std::lock_guard<std::mutex> guard(script().lock);
    script().blocking = on != 0;
    script().changed.notify_all();
}

int fake_wait_inside(int timeoutMs)
{
    std::unique_lock<std::mutex> guard(script().lock);
    return script().changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                     [] { return script().inside > 0; });
}

int fake_wait_count(const char* name, int atLeast, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(script().lock);
    const std::string key = name;
    return script().changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                     [&] { return script().counts[key] >= atLeast; });
}

int fake_count(const char* name)
{
    std::lock_guard<std::mutex> guard(script().lock);
    return script().counts[name];
}

int fake_calls(char* buffer, int size)
{
    std::lock_guard<std::mutex> guard(script().lock);
    std::string all;
    for (const auto& call : script().calls)
        all += call + "\n";
    if (buffer && size > 0) {
        const std::size_t n = std::min(all.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, all.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int>(all.size()) + 1;
}

int fake_violations(void)
{
    std::lock_guard<std::mutex> guard(script().lock);
    return script().violations;
}

void fake_fire(int events)
{
    std::lock_guard<std::mutex> guard(script().lock);
    script().pendingEvents += events;
    script().changed.notify_all();
}

}
