// Scanner setting 0: the ZKFPCap sensor library, polled by a capture thread of ours.
#pragma once

#include "capture/multilibrary/capture_thread.h"
#include "capture/multilibrary/fingerprint_source.h"
#include "platform/module.h"

#include "zkfpcap.h"

#include <string>

namespace vz::capture {

class ZkfpCapSource : public FingerprintSource {
public:
    explicit ZkfpCapSource(std::string file) : file_(std::move(file)) {}
    ~ZkfpCapSource() override { stop(); }

    bool start(SourceHost& host) override;
    void stop() override;

private:
    struct Api {
        sensorInitFn init = nullptr;
        sensorFreeFn free = nullptr;
        sensorOpenFn open = nullptr;
        sensorCloseFn close = nullptr;
        sensorGetVersionFn getVersion = nullptr;
        sensorCaptureFn capture = nullptr;
        sensorGetParameterExFn getParameterEx = nullptr;
    };
    bool setUp();
    int parameter(int code) const;
    bool poll(SourceHost& host);
    void release();

    std::string file_;
    Module module_;
    Api api_;
    bool initialised_ = false;
    ZKFPCapHandle device_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::string version_;
    std::vector<std::uint8_t> buffer_;  // the capture thread's own
    CaptureThread thread_;
};

} // namespace vz::capture
