// The multi-finger scanner library and the beep library, bound by file name from
// the program's own folder first, then by plain name.
#pragma once

#include "capture/multifinger/gbms_api.h"
#include "platform/module.h"

#include <memory>
#include <string>

namespace vz::capture {

inline constexpr const char* kGbmsLibraryFile = "libgbmsapi.so";
inline constexpr const char* kBeepLibraryFile = "libdsbeep.so";

struct GbmsFunctions {
    GBMSAPI_GetAttachedDeviceList_Fn getAttachedDeviceList = nullptr;
    GBMSAPI_OpenDevice_Fn openDevice = nullptr;
    GBMSAPI_GetDeviceOptions_Fn getDeviceOptions = nullptr;
    GBMSAPI_GetDeviceFeatures_Fn getDeviceFeatures = nullptr;
    GBMSAPI_GetScannerStatus_Fn getScannerStatus = nullptr;
    GBMSAPI_VUI_GetScreenStatus_Fn getScreenStatus = nullptr;
    GBMSAPI_SetThreshold_Fn setHardwareFakeFingerThreshold = nullptr;
    GBMSAPI_SetThreshold_Fn setSoftwareFakeFingerThreshold = nullptr;
    GBMSAPI_StartAcquisition_Fn startAcquisition = nullptr;
    GBMSAPI_NoArgument_Fn stopAcquisition = nullptr;
    GBMSAPI_NoArgument_Fn releaseAcquisition = nullptr;
    GBMSAPI_VUI_LCD_GetLcdFeatures_Fn getLcdFeatures = nullptr;
    GBMSAPI_VUI_LCD_SetLimit_Fn setArtefactLimit = nullptr;
    GBMSAPI_VUI_LCD_SetLimit_Fn setArtefactIntermediateLimit = nullptr;
    GBMSAPI_VUI_LCD_SetLimit_Fn setQualityIntermediateLimit = nullptr;
    GBMSAPI_VUI_LCD_SetLimit_Fn setContrastIntermediateLimit = nullptr;
    GBMSAPI_VUI_LCD_SetLimit_Fn setCompletenessIntermediateLimit = nullptr;
    GBMSAPI_NoArgument_Fn resetDisplay = nullptr;
    GBMSAPI_VUI_LCD_ShowError_Fn showError = nullptr;
    GBMSAPI_VUI_LCD_PrepareAcquisitionScreen_Fn prepareAcquisitionScreen = nullptr;
    GBMSAPI_VUI_SoundRequest_Fn soundRequest = nullptr;
    GBMSAPI_HardwareFakeFingerDetection_Fn hardwareFakeFingerDetection = nullptr;
    GBMSAPI_ImageQuery_Fn getImageQuality = nullptr;
    GBMSAPI_ImageQuery_Fn getSegmentCount = nullptr;
};

// The loaded scanner library; every function bound, or none.
class GbmsLibrary {
public:
    // nullptr when the file cannot be loaded or lacks one of the names (`error` says why).
    static std::unique_ptr<GbmsLibrary> load(const std::string& fileName, std::string* error = nullptr);

    const GbmsFunctions& api() const { return api_; }

private:
    Module module_;
    GbmsFunctions api_;
};

// The speaker beep; a missing library leaves the beep silent.
class BeepLibrary {
public:
    explicit BeepLibrary(const std::string& fileName);
    bool loaded() const { return beep_ != nullptr; }
    void beep(int frequency, int durationMs) const;

private:
    Module module_;
    DSBeep_Beep_Fn beep_ = nullptr;
};

} // namespace vz::capture
