// The tests' handle on the fake sensor library: the same libogf.so the capture binds
// (from the test program's folder), scripted through its control names.
#pragma once

#include "capture/sensor/tests/fake_sensor_control.h"
#include "capture/sensor/work_frame.h"
#include "platform/module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vz::capture::testing {

class FakeSensor {
public:
    // Loads the fake and resets it; `deviceOpens` is what OGF_Open answers.
    explicit FakeSensor(bool deviceOpens = true);
    ~FakeSensor();

    bool loaded() const { return module_.isOpen(); }
    void queue(const std::vector<std::uint8_t>& raw, int count = 1,
               int width = kRawWidth, int height = kRawHeight);
    // A frame of that size the fake reports without content of the test's choosing.
    void queueSized(int width, int height, int count = 1);
    bool queueFile(const std::string& path, int width, int height, int count = 1);
    void setIdle(const std::vector<std::uint8_t>& raw);
    void hold(bool held);
    bool waitBlocked(int timeoutMs = 10000);
    bool waitQueueRead(int timeoutMs = 10000);
    int framesRead();
    std::string trace();

private:
    Module module_;
    FAKE_OGF_Reset_Fn reset_ = nullptr;
    FAKE_OGF_QueueFrame_Fn queue_ = nullptr;
    FAKE_OGF_QueueFrameFile_Fn queueFile_ = nullptr;
    FAKE_OGF_SetIdleFrame_Fn setIdle_ = nullptr;
    FAKE_OGF_Hold_Fn hold_ = nullptr;
    FAKE_OGF_WaitBlocked_Fn waitBlocked_ = nullptr;
    FAKE_OGF_WaitQueueRead_Fn waitQueueRead_ = nullptr;
    FAKE_OGF_FramesRead_Fn framesRead_ = nullptr;
    FAKE_OGF_Trace_Fn trace_ = nullptr;
};

// Raw sensor frames: what the sensor would deliver for a given work frame (the work
// frame is cut from rows 60..399, mirrored and inverted), and plain ones.
std::vector<std::uint8_t> rawFromWork(const std::vector<std::uint8_t>& work, std::uint8_t border = 0);
std::vector<std::uint8_t> blankRaw(std::uint8_t value = 0);
// A work frame, white, with a ridge pattern (dark lines) in columns [left, right)
// and rows [top, bottom): enough contrast for rollcam to see a finger there.
std::vector<std::uint8_t> ridgeWork(int left, int right, int top = 40, int bottom = 300);

} // namespace vz::capture::testing
