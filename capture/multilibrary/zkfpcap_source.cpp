#include "capture/multilibrary/zkfpcap_source.h"

#include "capture/multilibrary/outside_library.h"
#include "capture/multilibrary/source_texts.h"

#include <chrono>
#include <cstring>

namespace vz::capture {

bool ZkfpCapSource::start(SourceHost& host)
{
    if (!setUp()) {
        release();
        showOperatorMessage(texts::kOpenSensorReasons);
        return false;
    }
    stopEvent_.reset();
    if (!thread_.start([this, &host](std::stop_token stop) { captureLoop(stop, host); })) {
        release();
        return false;
    }
    return true;
}

bool ZkfpCapSource::setUp()
{
    module_ = openOutsideLibrary(file_);
    // Every name the dialog calls must be there, not only the first.
    if (!module_ || !SymbolBinder(module_)("sensorInit", api_.init)("sensorFree", api_.free)(
                         "sensorOpen", api_.open)("sensorClose", api_.close)(
                         "sensorGetVersion", api_.getVersion)("sensorCapture", api_.capture)(
                         "sensorGetParameterEx", api_.getParameterEx).ok()) {
        api_ = {};
        module_.close();
        showOperatorMessage(texts::kLoadZkfpCapFailed);
        return false;
    }
    if (api_.init() != 0)
        return false;
    initialised_ = true;
    device_ = api_.open(0);
    if (!device_) {
        showOperatorMessage(texts::kOpenSensorFailed);
        return false;
    }
    char version[ZKFPCAP_VERSION_SIZE + 1] = {};
    api_.getVersion(version, ZKFPCAP_VERSION_SIZE);
    version_ = version;
    width_ = parameter(ZKFPCAP_PARAMETER_IMAGE_WIDTH);
    height_ = parameter(ZKFPCAP_PARAMETER_IMAGE_HEIGHT);
    // The size drives the capture buffer: a size no scanner has is a failed set-up.
    return imageSizeAccepted(width_, height_);
}

int ZkfpCapSource::parameter(int code) const
{
    unsigned char value[ZKFPCAP_PARAMETER_SIZE] = {};
    api_.getParameterEx(device_, code, value, ZKFPCAP_PARAMETER_SIZE);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | value[i];
    return static_cast<int>(v);
}

void ZkfpCapSource::captureLoop(std::stop_token stop, SourceHost& host)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    while (!stop.stop_requested()) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (api_.capture(device_, buffer.data(), static_cast<int>(buffer.size())) > 0) {
            host.frameCaptured(GreyFrame{width_, height_, buffer}, FrameTurn{});
        } else {
            // No finger: poll again soon, but answer a stop at once.
            stopEvent_.wait(std::chrono::milliseconds(5));
        }
    }
}

void ZkfpCapSource::stop()
{
    stopEvent_.set();
    thread_.requestStop();
    thread_.join();
    release();
}

void ZkfpCapSource::release()
{
    if (device_)
        api_.close(device_);
    device_ = nullptr;
    if (initialised_)
        api_.free();
    initialised_ = false;
    api_ = {};
    module_.close();
}

} // namespace vz::capture
