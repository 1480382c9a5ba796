// Scanner setting 0: the ZKFPCap sensor library, polled by a capture thread of ours.
#pragma once

#include "capture/multilibrary/fingerprint_source.h"
#include "platform/module.h"
#include "platform/sync.h"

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
    void captureLoop(std::stop_token stop, SourceHost& host);
    void release();

    std::string file_;
    Module module_;
    Api api_;
    bool initialised_ = false;
    ZKFPCapHandle device_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::string version_;
    Event stopEvent_{Event::Reset::Manual};
    Thread thread_;
};

} // namespace vz::capture
