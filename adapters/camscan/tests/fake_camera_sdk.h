// The control side of the scripted camera SDK (fake_camera_sdk.cpp): what a test
// resolves from the fake's handle to script it and read back what it saw.
#pragma once

#include "adapters/camscan/camera_sdk.h"

#include <cstddef>
#include <string>

namespace camscan::testing {

// Each control entry and its export, FakeMvc_<name>.
#define FAKE_CAMERA_SDK_CONTROLS(X)                                                             \
    X(reset, Reset) X(queueResult, QueueResult) X(queueFrame, QueueFrame) X(calls, Calls)       \
    X(openHandles, OpenHandles) X(closedHandleCalls, ClosedHandleCalls) X(lastParams, LastParams) \
    X(lastModel, LastModel) X(lastCameraIndex, LastCameraIndex) X(lastBwMode, LastBwMode)         \
    X(holdReads, HoldReads) X(waitReadEntered, WaitReadEntered)                                   \
    X(paramsChangedDuringRead, ParamsChangedDuringRead)

// Calls are named "Init", "SetBw", "GetRawData" and "Uninit".
struct FakeCameraSdk {
    // Forgets every script, count and open handle.
    void (*reset)();
    // The next call of that name answers `result` (calls without a queued result answer 0).
    void (*queueResult)(const char* call, int result);
    // The next frame read copies these bytes to the start of the raw buffer, whatever it answers.
    void (*queueFrame)(const unsigned char* bytes, int size);
    int (*calls)(const char* call);
    // Handles given out and not closed again.
    int (*openHandles)();
    // SetBw, GetRawData or Uninit calls with a handle that is not open.
    int (*closedHandleCalls)();
    // The capture block as the last Init or GetRawData call saw it.
    void (*lastParams)(MvcCaptureParams* params);
    const char* (*lastModel)();
    int (*lastCameraIndex)();
    int (*lastBwMode)();
    // While held, frame reads wait inside the SDK until released.
    void (*holdReads)(int hold);
    // 1 when a read is waiting inside the SDK within `timeoutMs`.
    int (*waitReadEntered)(int timeoutMs);
    // 1 when a read that was held saw its capture block change while it waited.
    int (*paramsChangedDuringRead)();
};

} // namespace camscan::testing
