// Scanner setting 2: the three fingerprint libraries with an acquisition that reports its
// samples as events; each sample becomes a bitmap file of ours.
#pragma once

#include "capture/multilibrary/fingerprint_source.h"
#include "platform/module.h"

#include "dpfp.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vz::capture {

class DpfpSource : public FingerprintSource {
public:
    DpfpSource(std::string api, std::string featureExtraction, std::string matching)
        : apiFile_(std::move(api)), extractionFile_(std::move(featureExtraction)), matchingFile_(std::move(matching))
    {
    }
    ~DpfpSource() override { stop(); }

    bool start(SourceHost& host) override;
    void stop() override;

private:
    struct Api {
        DPFPInitFn init = nullptr;
        DPFPCreateAcquisitionFn createAcquisition = nullptr;
        DPFPStartAcquisitionFn startAcquisition = nullptr;
        DPFPStopAcquisitionFn stopAcquisition = nullptr;
        DPFPDestroyAcquisitionFn destroyAcquisition = nullptr;
        DPFPConvertSampleToBitmapFn convertSampleToBitmap = nullptr;
        FX_initFn fxInit = nullptr;
        FX_createContextFn fxCreateContext = nullptr;
        FX_closeContextFn fxCloseContext = nullptr;
        MC_initFn mcInit = nullptr;
        MC_createContextFn mcCreateContext = nullptr;
        MC_getSettingsFn mcGetSettings = nullptr;
        MC_closeContextFn mcCloseContext = nullptr;
    };
    // What the library's thread hands to the station's.
    struct Sample {
        std::vector<unsigned char> bytes;
    };
    bool bind();
    bool setUp();
    static void onEvent(void* context, unsigned int message, int event, const unsigned char* data, unsigned int size);
    void takeSample(const Sample& sample);
    void release();

    std::string apiFile_;
    std::string extractionFile_;
    std::string matchingFile_;
    Module apiModule_;
    Module extractionModule_;
    Module matchingModule_;
    Api api_;
    FXContext extraction_ = nullptr;
    MCContext matching_ = nullptr;
    std::vector<std::uint32_t> featureSets_;
    DPFPAcquisition acquisition_ = 0;
    bool acquiring_ = false;
    bool hasAcquisition_ = false;
    SourceHost* host_ = nullptr;
    // Shared with tasks already posted, which may run after the source stopped.
    std::shared_ptr<std::atomic<bool>> live_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace vz::capture
