// Scanner settings 6 and 7: a live-scan capture library with its control library, read by a
// capture thread of ours. Setting 6 shows its images mirrored, setting 7 stores them upside down.
#pragma once

#include "capture/multilibrary/capture_thread.h"
#include "capture/multilibrary/fingerprint_source.h"
#include "platform/module.h"

#include "id_fpr.h"

#include <string>

namespace vz::capture {

class IdFprSource : public FingerprintSource {
public:
    IdFprSource(std::string captureFile, std::string controlFile, FrameTurn turn)
        : captureFile_(std::move(captureFile)), controlFile_(std::move(controlFile)), turn_(turn)
    {
    }
    ~IdFprSource() override { stop(); }

    bool start(SourceHost& host) override;
    void stop() override;

private:
    struct Api {
        LIVESCAN_InitFn init = nullptr;
        LIVESCAN_CloseFn close = nullptr;
        LIVESCAN_GetCaptWindowFn getCaptWindow = nullptr;
        LIVESCAN_BeginCaptureFn beginCapture = nullptr;
        LIVESCAN_GetFPRawDataFn getRawData = nullptr;
        LIVESCAN_EndCaptureFn endCapture = nullptr;
        FP_BeginFn begin = nullptr;
        FP_EndFn end = nullptr;
    };
    bool bind();
    bool poll(SourceHost& host);
    void release();

    std::string captureFile_;
    std::string controlFile_;
    FrameTurn turn_;
    Module captureModule_;
    Module controlModule_;
    Api api_;
    bool scannerOpen_ = false;
    bool controlOpen_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> buffer_;  // the capture thread's own
    CaptureThread thread_;
};

} // namespace vz::capture
