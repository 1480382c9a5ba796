#include "capture/multilibrary/zkfpcap_source.h"

#include "capture/multilibrary/outside_library.h"
#include "capture/multilibrary/source_texts.h"

#include <cstring>

namespace vz::capture {

bool ZkfpCapSource::start(SourceHost& host)
{
    if (!setUp()) {
        release();
        showOperatorMessage(texts::kOpenSensorReasons);
        return false;
    }
    buffer_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    if (!thread_.start([this, &host] { return poll(host); })) {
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

bool ZkfpCapSource::poll(SourceHost& host)
{
    std::fill(buffer_.begin(), buffer_.end(), 0);
    if (api_.capture(device_, buffer_.data(), static_cast<int>(buffer_.size())) <= 0)
        return false;
    host.frameCaptured(GreyFrame{width_, height_, buffer_}, FrameTurn{});
    return true;
}

void ZkfpCapSource::stop()
{
    thread_.stop();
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
