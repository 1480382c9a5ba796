/*
 * Loads the fake libogf.so from beside the test program, finds its control functions by name and
 * wraps them in calls that take vectors, strings and bools. The library keeps a single state, so a
 * second FakeSensor resets the script of the first. Only the constructor and destructor check a
 * pointer before use; a test has to check loaded() before it calls anything else. The free
 * functions build raw frames and work frames as plain data and need no library.
 */
#include "capture/sensor/tests/fake_sensor.h"

#include "capture/sensor/sensor_library.h"

namespace vz::capture::testing {

FakeSensor::FakeSensor(bool deviceOpens)
{
    // Only its address is used: it lies in the test program, whose folder is searched for the
    // library.
    static const int anchor = 0;
    module_ = Module::openBeside(&anchor, kSensorLibraryFile);
    reset_ = module_.function<FAKE_OGF_Reset_Fn>("FAKE_OGF_Reset");
    queue_ = module_.function<FAKE_OGF_QueueFrame_Fn>("FAKE_OGF_QueueFrame");
    queueFile_ = module_.function<FAKE_OGF_QueueFrameFile_Fn>("FAKE_OGF_QueueFrameFile");
    setIdle_ = module_.function<FAKE_OGF_SetIdleFrame_Fn>("FAKE_OGF_SetIdleFrame");
    hold_ = module_.function<FAKE_OGF_Hold_Fn>("FAKE_OGF_Hold");
    waitBlocked_ = module_.function<FAKE_OGF_WaitBlocked_Fn>("FAKE_OGF_WaitBlocked");
    waitQueueRead_ = module_.function<FAKE_OGF_WaitQueueRead_Fn>("FAKE_OGF_WaitQueueRead");
    framesRead_ = module_.function<FAKE_OGF_FramesRead_Fn>("FAKE_OGF_FramesRead");
    trace_ = module_.function<FAKE_OGF_Trace_Fn>("FAKE_OGF_Trace");
    if (reset_)
        reset_(deviceOpens ? 1 : 0);
}

FakeSensor::~FakeSensor()
{
    // Stops the frame thread while module_ still exists, since members are destroyed after this
    // body.
    if (reset_)
        reset_(0);
}

void FakeSensor::queue(const std::vector<std::uint8_t>& raw, int count, int width, int height)
{
    queue_(raw.data(), width, height, count);
}

void FakeSensor::queueSized(int width, int height, int count) { queue_(nullptr, width, height, count); }

bool FakeSensor::queueFile(const std::string& path, int width, int height, int count)
{
    return queueFile_(path.c_str(), width, height, count) == 1;
}

void FakeSensor::setIdle(const std::vector<std::uint8_t>& raw)
{
    setIdle_(raw.data(), kRawWidth, kRawHeight);
}

void FakeSensor::hold(bool held) { hold_(held ? 1 : 0); }
bool FakeSensor::waitBlocked(int timeoutMs) { return waitBlocked_(timeoutMs) == 1; }
bool FakeSensor::waitQueueRead(int timeoutMs) { return waitQueueRead_(timeoutMs) == 1; }
int FakeSensor::framesRead() { return framesRead_(); }

std::string FakeSensor::trace()
{
    char text[4096] = {};
    trace_(text, sizeof text);
    return text;
}

std::vector<std::uint8_t> rawFromWork(const std::vector<std::uint8_t>& work, std::uint8_t border)
{
    std::vector<std::uint8_t> raw(kRawBytes, border);
    // Undoes the cut: work pixel (0, 0) with value 255 lands in raw row 60, column 639, as 0. Rows
    // outside the cut keep the border value.
    for (int y = 0; y < kWorkHeight; ++y)
        for (int x = 0; x < kWorkWidth; ++x)
            raw[std::size_t(y + kFirstRawRow) * kRawWidth + (kRawWidth - 1 - x)] =
                static_cast<std::uint8_t>(255 - work[std::size_t(y) * kWorkWidth + x]);
    return raw;
}

std::vector<std::uint8_t> blankRaw(std::uint8_t value) { return std::vector<std::uint8_t>(kRawBytes, value); }

std::vector<std::uint8_t> ridgeWork(int left, int right, int top, int bottom)
{
    std::vector<std::uint8_t> work(kWorkBytes, 255);
    // The pattern hangs on the absolute x and y, not on left or top, so overlapping areas agree
    // pixel by pixel and can be stitched. In row 100, y / 5 is 20, so columns 102 to 104 are dark
    // (34 + 20 = 54) and the next six are light.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            work[std::size_t(y) * kWorkWidth + x] = (x / 3 + y / 5) % 3 == 0 ? 40 : 230;
    return work;
}

} // namespace vz::capture::testing
