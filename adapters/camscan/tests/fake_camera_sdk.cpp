// A scripted stand-in for the camera SDK: queued results and frames, call counts,
// the handles it gave out and the capture block it was handed. Built a second time
// without MV_Usb2Uninit (FAKE_WITHOUT_UNINIT).
#include "adapters/camscan/camera_sdk.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::deque<int>> results;
    std::deque<std::vector<unsigned char>> frames;
    std::map<std::string, int> calls;
    std::set<std::uintptr_t> open;
    std::uintptr_t nextHandle = 0x1000;
    int closedHandleCalls = 0;
    MvcCaptureParams lastParams{};
    std::string lastModel;
    int lastCameraIndex = -1;
    int lastBwMode = -1;
    bool hold = false;
    bool readEntered = false;
    bool paramsChanged = false;
};

Script& script()
{
    static Script s;
    return s;
}

// Counts the call and takes its scripted result; the caller holds the lock.
int answer(Script& s, const char* call)
{
    ++s.calls[call];
    auto& queue = s.results[call];
    if (queue.empty())
        return MVC_OK;
    const int result = queue.front();
    queue.pop_front();
    return result;
}

bool isOpen(Script& s, MvcHandle handle)
{
    if (s.open.count(reinterpret_cast<std::uintptr_t>(handle)))
        return true;
    ++s.closedHandleCalls;
    return false;
}

} // namespace

extern "C" {

VZ_EXPORT int VZ_CALL MV_Usb2Init(const char* model, int* index, MvcCaptureParams* params, MvcHandle* handle)
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    const int result = answer(s, "Init");
    s.lastModel = model ? model : "";
    s.lastCameraIndex = index ? *index : -1;
    if (params)
        s.lastParams = *params;
    if (result == MVC_OK && handle) {
        *handle = reinterpret_cast<MvcHandle>(s.nextHandle);
        s.open.insert(s.nextHandle++);
    }
    return result;
}

VZ_EXPORT int VZ_CALL MV_Usb2SetBw(MvcHandle handle, int mode)
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    const int result = answer(s, "SetBw");
    s.lastBwMode = mode;
    isOpen(s, handle);
    return result;
}

VZ_EXPORT int VZ_CALL MV_Usb2GetRawData(MvcHandle handle, MvcCaptureParams* params)
{
    Script& s = script();
    std::unique_lock lock(s.mutex);
    const int result = answer(s, "GetRawData");
    if (!isOpen(s, handle) || !params)
        return result;
    if (s.hold) {
        const MvcCaptureParams atEntry = *params;
        s.readEntered = true;
        s.changed.notify_all();
        s.changed.wait(lock, [&] { return !s.hold; });
        s.paramsChanged = std::memcmp(&atEntry, params, sizeof atEntry) != 0;
    }
    s.lastParams = *params;
    if (!s.frames.empty()) {
        const std::vector<unsigned char>& frame = s.frames.front();
        const std::size_t room = static_cast<std::size_t>(params->width) * (params->height + 2);
        if (params->rawBuffer)
            std::memcpy(params->rawBuffer, frame.data(), std::min(room, frame.size()));
        s.frames.pop_front();
    }
    return result;
}

#ifndef FAKE_WITHOUT_UNINIT
VZ_EXPORT int VZ_CALL MV_Usb2Uninit(MvcHandle* handle)
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    const int result = answer(s, "Uninit");
    if (handle && isOpen(s, *handle)) {
        s.open.erase(reinterpret_cast<std::uintptr_t>(*handle));
        *handle = nullptr;
    }
    return result;
}
#endif

// Control side (fake_camera_sdk.h).
VZ_EXPORT void FakeMvc_Reset()
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    s.results.clear();
    s.frames.clear();
    s.calls.clear();
    s.open.clear();
    s.closedHandleCalls = 0;
    s.lastParams = MvcCaptureParams{};
    s.lastModel.clear();
    s.lastCameraIndex = s.lastBwMode = -1;
    s.hold = s.readEntered = s.paramsChanged = false;
    s.changed.notify_all();
}

VZ_EXPORT void FakeMvc_QueueResult(const char* call, int result)
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    s.results[call].push_back(result);
}

VZ_EXPORT void FakeMvc_QueueFrame(const unsigned char* bytes, int size)
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    s.frames.emplace_back(bytes, bytes + size);
}

VZ_EXPORT int FakeMvc_Calls(const char* call)
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    auto it = s.calls.find(call);
    return it == s.calls.end() ? 0 : it->second;
}

VZ_EXPORT int FakeMvc_OpenHandles()
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    return static_cast<int>(s.open.size());
}

VZ_EXPORT int FakeMvc_ClosedHandleCalls()
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    return s.closedHandleCalls;
}

VZ_EXPORT void FakeMvc_LastParams(MvcCaptureParams* params)
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    *params = s.lastParams;
}

VZ_EXPORT const char* FakeMvc_LastModel()
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    return s.lastModel.c_str();
}

VZ_EXPORT int FakeMvc_LastCameraIndex()
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    return s.lastCameraIndex;
}

VZ_EXPORT int FakeMvc_LastBwMode()
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    return s.lastBwMode;
}

VZ_EXPORT void FakeMvc_HoldReads(int hold)
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    s.hold = hold != 0;
    if (s.hold)
        s.readEntered = s.paramsChanged = false;
    s.changed.notify_all();
}

VZ_EXPORT int FakeMvc_WaitReadEntered(int timeoutMs)
{
    Script& s = script();
    std::unique_lock lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s.readEntered; }) ? 1 : 0;
}

VZ_EXPORT int FakeMvc_ParamsChangedDuringRead()
{
    Script& s = script();
    std::lock_guard guard(s.mutex);
    return s.paramsChanged ? 1 : 0;
}

} // extern "C"

static_assert(std::is_same_v<decltype(&MV_Usb2Init), MV_Usb2InitFn>);
static_assert(std::is_same_v<decltype(&MV_Usb2SetBw), MV_Usb2SetBwFn>);
static_assert(std::is_same_v<decltype(&MV_Usb2GetRawData), MV_Usb2GetRawDataFn>);
#ifndef FAKE_WITHOUT_UNINIT
static_assert(std::is_same_v<decltype(&MV_Usb2Uninit), MV_Usb2UninitFn>);
#endif
