// Scanner settings 1 and 4: the fingerprint engine control, whose images arrive as events and
// are saved by the control into a file of ours.
#pragma once

#include "capture/multilibrary/fingerprint_source.h"
#include "capture/multilibrary/zkfpengx_control.h"

#include <atomic>
#include <memory>
#include <string>

namespace vz::capture {

class ZkfpEngXSource : public FingerprintSource {
public:
    explicit ZkfpEngXSource(std::string file) : file_(std::move(file)) {}
    ~ZkfpEngXSource() override { stop(); }

    bool start(SourceHost& host) override;
    void stop() override;
    bool usesControlPictureSize() const override { return true; }

private:
    void takeImage(SourceHost& host);

    std::string file_;
    CZKFPEngX engine_;
    // Shared with tasks already posted, which may run after the source stopped.
    std::shared_ptr<std::atomic<bool>> live_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace vz::capture
