// The tests' multi-finger scanner library: scripted results and events, delivered on
// a thread of its own as the maker's library does, and a record of every call.
#include "capture/multifinger/gbms_api.h"
#include "capture/multifinger/tests/fake_gbms_control.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// StartAcquisition returns this while an earlier event thread has not been joined, even if that
// thread has already finished its work.
constexpr int kAcquisitionRunning = 101;

// One entry of the script. A block uses only lingerMs; an event uses the other fields, which are
// handed to the callback as they are.
struct ScriptItem {
    bool block = false;
    int lingerMs = 0;
    unsigned int code = 0;
    // A copy of the pixels, so the test may free its buffer once the event is queued.
    std::vector<unsigned char> frame;
    int width = 0, height = 0;
    unsigned int flags = 0;
    int resolution = 0, quality = 0;
};

// State shared by the test, the calls made to the library and the event thread. The mutex guards
// it, and the condition variable announces each change that somebody may wait for: new script
// entries, a stop, a delivery, a block and the end of the thread.
struct Fake {
    std::mutex mutex;
    std::condition_variable changed;
    int devices = 1;
    unsigned int options = 0;
    unsigned int features = 0;
    unsigned char scanner = GBMSAPI_SCANNER_READY;
    unsigned char screen = GBMSAPI_SCREEN_READY;
    // Scripted codes by function name, used up one per call in the order they were queued.
    std::map<std::string, std::deque<int>> results;
    std::deque<ScriptItem> script;
    std::string calls;
    std::string callsCopy;
    std::map<std::string, int> counts;
    int delivered = 0;
    bool blocking = false;
    bool stop = false;
    bool threadRunning = false;
    int lastResult = -1;
    std::thread thread;
};

Fake& fake()
{
    // Created on first use, so it does not depend on the order in which other static objects are
    // set up.
    static Fake f;
    return f;
}

// Records the call and returns its scripted result (0 when none).
int enter(const std::string& function, const std::string& arguments = {})
{
    Fake& f = fake();
    // The lock is released on return. Callers that read the state afterwards must take it again,
    // and must not hold it when calling here, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(f.mutex);
    f.calls += function;
    if (!arguments.empty())
        f.calls += " " + arguments;
    f.calls += "\n";
    // Counted before the result is looked up, so calls that are made to fail count too.
    ++f.counts[function];
    auto it = f.results.find(function);
    // A queue stays in the map after its last code was taken, so an empty one also means success.
    if (it == f.results.end() || it->second.empty())
        return GBMSAPI_NO_ERROR;
    const int code = it->second.front();
    it->second.pop_front();
    return code;
}

void deliver(GBMSAPI_AcquisitionCallback callback, void* context, const ScriptItem& item, bool& go)
{
    GBMSAPI_EventData data{};
    data.frame = item.frame.empty() ? nullptr : item.frame.data();
    data.width = item.width;
    data.height = item.height;
    data.frameFlags = item.flags;
    data.resolution = item.resolution;
    data.quality = item.quality;
    // Called without the lock, because the callback may call library functions that take it. The
    // event data and its pixels last only until the callback returns, so a host that needs them
    // later has to copy them.
    const int result = callback(item.code, &data, context);
    Fake& f = fake();
    std::lock_guard<std::mutex> lock(f.mutex);
    // Counted after the callback has returned, so a test that waited for the count knows the host
    // has dealt with the event.
    ++f.delivered;
    f.lastResult = result;
    // A result of 0 from the callback ends the acquisition.
    go = result != 0;
    f.changed.notify_all();
}

void runAcquisition(GBMSAPI_AcquisitionCallback callback, void* context)
{
    Fake& f = fake();
    for (;;) {
        ScriptItem item;
        {
            std::unique_lock<std::mutex> lock(f.mutex);
            f.changed.wait(lock, [&] { return f.stop || !f.script.empty(); });
            // A stop wins over events still queued; those stay in the script for the next
            // acquisition. Leaving the block also frees the lock, which is taken again after the
            // loop.
            if (f.stop)
                break;
            item = std::move(f.script.front());
            f.script.pop_front();
            if (item.block) {
                f.blocking = true;
                f.changed.notify_all();
                // Waits for the stop alone, so events queued meanwhile do not wake the capture.
                f.changed.wait(lock, [&] { return f.stop; });
                f.blocking = false;
            }
        }
        bool go = true;
        if (item.block) {
            // Still busy in the capture when asked to stop; one frame still reaches the host.
            std::this_thread::sleep_for(std::chrono::milliseconds(item.lingerMs));
            ScriptItem last;
            last.code = GBMSAPI_EVENT_FRAME;
            // 100 bytes for 10 by 10 pixels, so this late frame has a size that matches its data.
            last.frame.assign(100, 128);
            last.width = 10;
            last.height = 10;
            deliver(callback, context, last, go);
            break;
        }
        deliver(callback, context, item, go);
        // The end of the acquisition and a stopped scanner are the last events of a run, even when
        // the callback wants more.
        if (!go || item.code == GBMSAPI_EVENT_ACQUISITION_END || item.code == GBMSAPI_EVENT_STOPPED)
            break;
    }
    std::lock_guard<std::mutex> lock(f.mutex);
    // The thread is finished but still joinable; StartAcquisition refuses until a stop or release
    // has joined it.
    f.threadRunning = false;
    f.changed.notify_all();
}

void joinEventThread()
{
    Fake& f = fake();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        f.stop = true;
        f.changed.notify_all();
        // A thread cannot join itself, so a stop from within the callback only sets the flag and
        // leaves the join to a later call. With no thread to join there is nothing more to do.
        if (!f.thread.joinable() || f.thread.get_id() == std::this_thread::get_id())
            return;
        // Taken over under the lock but joined without it, because the ending thread needs the
        // mutex to clear its running flag.
        thread = std::move(f.thread);
    }
    thread.join();
}

std::string number(long v) { return std::to_string(v); }

} // namespace

extern "C" {

VZ_EXPORT int VZ_CALL GBMSAPI_GetAttachedDeviceList(GBMSAPI_DeviceInfo* devices, int capacity, int* count)
{
    // A scripted failure returns before the output is written, so the caller's variables keep
    // their values. The other queries do the same.
    if (const int r = enter("GetAttachedDeviceList"))
        return r;
    Fake& f = fake();
    std::lock_guard<std::mutex> lock(f.mutex);
    // Fills no more entries than the caller has room for, but reports all devices. With 3 devices
    // and room for 1, only SN0 is written and the count is 3.
    const int n = f.devices < capacity ? f.devices : capacity;
    for (int i = 0; i < n; ++i) {
        devices[i] = {};
        devices[i].deviceType = 3;
        std::snprintf(devices[i].serialNumber, sizeof devices[i].serialNumber, "SN%d", i);
    }
    *count = f.devices;
    return GBMSAPI_NO_ERROR;
}

VZ_EXPORT int VZ_CALL GBMSAPI_OpenDevice(const GBMSAPI_DeviceInfo* device)
{
    return enter("OpenDevice", device ? device->serialNumber : "(null)");
}

VZ_EXPORT int VZ_CALL GBMSAPI_GetDeviceOptions(unsigned int* options)
{
    if (const int r = enter("GetDeviceOptions"))
        return r;
    std::lock_guard<std::mutex> lock(fake().mutex);
    *options = fake().options;
    return GBMSAPI_NO_ERROR;
}

VZ_EXPORT int VZ_CALL GBMSAPI_GetDeviceFeatures(unsigned int* features)
{
    if (const int r = enter("GetDeviceFeatures"))
        return r;
    std::lock_guard<std::mutex> lock(fake().mutex);
    *features = fake().features;
    return GBMSAPI_NO_ERROR;
}

VZ_EXPORT int VZ_CALL GBMSAPI_GetScannerStatus(unsigned char* status)
{
    if (const int r = enter("GetScannerStatus"))
        return r;
    std::lock_guard<std::mutex> lock(fake().mutex);
    *status = fake().scanner;
    return GBMSAPI_NO_ERROR;
}

VZ_EXPORT int VZ_CALL GBMSAPI_VUI_GetScreenStatus(unsigned char* status)
{
    if (const int r = enter("VUI_GetScreenStatus"))
        return r;
    std::lock_guard<std::mutex> lock(fake().mutex);
    *status = fake().screen;
    return GBMSAPI_NO_ERROR;
}

VZ_EXPORT int VZ_CALL GBMSAPI_SetHardwareFakeFingerDetectionThreshold(int threshold)
{
    return enter("SetHardwareFakeFingerDetectionThreshold", number(threshold));
}

VZ_EXPORT int VZ_CALL GBMSAPI_SetSoftwareFakeFingerDetectionThreshold(int threshold)
{
    return enter("SetSoftwareFakeFingerDetectionThreshold", number(threshold));
}

VZ_EXPORT int VZ_CALL GBMSAPI_StartAcquisition(int fingerPosition, int mode, unsigned int options,
                                               GBMSAPI_AcquisitionCallback callback, void* context,
                                               unsigned int option1, unsigned int option2,
                                               unsigned int option3, unsigned int option4)
{
    // The first three numbers are separated and the four extra options run together, as in "16 0 2
    // 0000".
    const std::string arguments = number(fingerPosition) + " " + number(mode) + " " + number(options) +
                                  " " + number(option1) + number(option2) + number(option3) +
                                  number(option4);
    if (const int r = enter("StartAcquisition", arguments))
        return r;
    Fake& f = fake();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.thread.joinable())
        return kAcquisitionRunning;
    // Clears the flag left by the last join; the new thread would otherwise end before delivering
    // anything.
    f.stop = false;
    f.threadRunning = true;
    // Started while the lock is held, so the thread cannot touch the state until this function has
    // returned.
    f.thread = std::thread(runAcquisition, callback, context);
    return GBMSAPI_NO_ERROR;
}

VZ_EXPORT int VZ_CALL GBMSAPI_StopAcquisition(void)
{
    const int r = enter("StopAcquisition");
    // Joined even when the call is scripted to fail. Unless called from the callback itself, no
    // event reaches the host after this returns.
    joinEventThread();
    return r;
}

VZ_EXPORT int VZ_CALL GBMSAPI_ReleaseAcquisition(void)
{
    const int r = enter("ReleaseAcquisition");
    // After a stop that has joined the thread, this finds none and returns at once.
    joinEventThread();
    return r;
}

VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_GetLcdFeatures(unsigned int* features)
{
    if (const int r = enter("VUI_LCD_GetLcdFeatures"))
        return r;
    *features = 1;
    return GBMSAPI_NO_ERROR;
}

VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetArtefactLimitOnStopScreen(int limit)
{
    return enter("VUI_LCD_SetArtefactLimitOnStopScreen", number(limit));
}
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetArtefactIntermediateLimitOnStopScreen(int limit)
{
    return enter("VUI_LCD_SetArtefactIntermediateLimitOnStopScreen", number(limit));
}
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetQualityIntermediateLimitOnStopScreen(int limit)
{
    return enter("VUI_LCD_SetQualityIntermediateLimitOnStopScreen", number(limit));
}
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetContrastIntermediateLimitOnStopScreen(int limit)
{
    return enter("VUI_LCD_SetContrastIntermediateLimitOnStopScreen", number(limit));
}
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetCompletenessIntermediateLimitOnStopScreen(int limit)
{
    return enter("VUI_LCD_SetCompletenessIntermediateLimitOnStopScreen", number(limit));
}
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_ResetDisplay(void) { return enter("VUI_LCD_ResetDisplay"); }
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_ShowError(const char* text, int code)
{
    // A null text is recorded as empty, since a std::string must not be built from null.
    return enter("VUI_LCD_ShowError", std::string(text ? text : "") + " " + number(code));
}
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_PrepareAcquisitionScreen(int fingerPosition)
{
    return enter("VUI_LCD_PrepareAcquisitionScreen", number(fingerPosition));
}
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_SoundRequest(int sound, int repetitions, int volume)
{
    return enter("VUI_SoundRequest", number(sound) + " " + number(repetitions) + " " + number(volume));
}
VZ_EXPORT int VZ_CALL GBMSAPI_HardwareFakeFingerDetection(int* isFake)
{
    if (const int r = enter("HardwareFakeFingerDetection"))
        return r;
    *isFake = 0;
    return GBMSAPI_NO_ERROR;
}

// Reads every pixel, so that a wrong size shows under AddressSanitizer.
int sumQuery(const char* name, const unsigned char* image, int width, int height, int* result)
{
    // The size goes into the record, as "400x300", so a test can tell which image was passed.
    if (const int r = enter(name, number(width) + "x" + number(height)))
        return r;
    long sum = 0;
    // The product is formed in long so that it is not limited to the range of int where long is
    // wider.
    for (long i = 0; i < long(width) * height; ++i)
        sum += image[i];
    *result = static_cast<int>(sum % 100);
    return GBMSAPI_NO_ERROR;
}

VZ_EXPORT int VZ_CALL GBMSAPI_GetImageQuality(const unsigned char* image, int width, int height, int* quality)
{
    return sumQuery("GetImageQuality", image, width, height, quality);
}
VZ_EXPORT int VZ_CALL GBMSAPI_GetSegmentCount(const unsigned char* image, int width, int height, int* segments)
{
    return sumQuery("GetSegmentCount", image, width, height, segments);
}

// The script.

VZ_EXPORT void GbmsFake_Reset(void)
{
    // Comes before the lock, because both the join and the ending thread take the mutex
    // themselves.
    joinEventThread();
    Fake& f = fake();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.devices = 1;
    f.options = 0;
    f.features = 0;
    f.scanner = GBMSAPI_SCANNER_READY;
    f.screen = GBMSAPI_SCREEN_READY;
    f.results.clear();
    f.script.clear();
    f.calls.clear();
    f.counts.clear();
    f.delivered = 0;
    f.blocking = false;
    // The join above has set the flag, so it is cleared again here.
    f.stop = false;
    f.lastResult = -1;
}

VZ_EXPORT void GbmsFake_SetDeviceCount(int count)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    fake().devices = count;
}
VZ_EXPORT void GbmsFake_SetOptions(unsigned int options)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    fake().options = options;
}
VZ_EXPORT void GbmsFake_SetFeatures(unsigned int features)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    fake().features = features;
}
VZ_EXPORT void GbmsFake_SetStatus(unsigned char scanner, unsigned char screen)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    fake().scanner = scanner;
    fake().screen = screen;
}
VZ_EXPORT void GbmsFake_QueueResult(const char* function, int code)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    // The name must be spelled as enter() receives it, without the prefix, or the code is never
    // used.
    fake().results[function].push_back(code);
}
VZ_EXPORT void GbmsFake_QueueEvent(unsigned int eventCode, const unsigned char* frame, int frameBytes,
                                   int width, int height, unsigned int frameFlags, int resolution,
                                   int quality)
{
    ScriptItem item;
    item.code = eventCode;
    // Without pixels the vector stays empty and the callback gets a null frame. Width and height
    // are not compared with the byte count, which lets a test announce a wrong size.
    if (frame && frameBytes > 0)
        item.frame.assign(frame, frame + frameBytes);
    item.width = width;
    item.height = height;
    item.flags = frameFlags;
    item.resolution = resolution;
    item.quality = quality;
    std::lock_guard<std::mutex> lock(fake().mutex);
    fake().script.push_back(std::move(item));
    fake().changed.notify_all();
}
VZ_EXPORT void GbmsFake_QueueBlock(int lingerMs)
{
    ScriptItem item;
    item.block = true;
    item.lingerMs = lingerMs;
    std::lock_guard<std::mutex> lock(fake().mutex);
    fake().script.push_back(std::move(item));
    fake().changed.notify_all();
}
VZ_EXPORT int GbmsFake_WaitDelivered(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(fake().mutex);
    // The count is the total since the last reset, not the number of new events. A count already
    // reached returns at once.
    return fake().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return fake().delivered >= count; });
}
VZ_EXPORT int GbmsFake_WaitBlocking(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(fake().mutex);
    return fake().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return fake().blocking; });
}
VZ_EXPORT int GbmsFake_Delivered(void)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    return fake().delivered;
}
VZ_EXPORT int GbmsFake_EventThreadRunning(void)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    return fake().threadRunning;
}
VZ_EXPORT int GbmsFake_LastCallbackResult(void)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    return fake().lastResult;
}
VZ_EXPORT const char* GbmsFake_Calls(void)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    // The copy belongs to the fake, so the returned pointer holds until the next call of this
    // function while the record itself may go on growing.
    fake().callsCopy = fake().calls;
    return fake().callsCopy.c_str();
}
VZ_EXPORT int GbmsFake_CallCount(const char* function)
{
    std::lock_guard<std::mutex> lock(fake().mutex);
    // Looks the name up without adding it; a function that was not called gives 0.
    auto it = fake().counts.find(function);
    return it == fake().counts.end() ? 0 : it->second;
}

}
