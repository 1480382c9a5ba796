#include "capture/multifinger/gbms_library.h"

namespace vz::capture {
namespace {

// An address inside this code, so that "own folder" is the folder of the program
// or library this binding is linked into.
const int kAnchor = 0;

template <class F>
bool bind(const Module& module, const char* name, F& slot, std::string& missing)
{
    slot = module.function<F>(name);
    if (!slot && missing.empty())
        missing = name;
    return slot != nullptr;
}

} // namespace

std::unique_ptr<GbmsLibrary> GbmsLibrary::load(const std::string& fileName, std::string* error)
{
    auto library = std::unique_ptr<GbmsLibrary>(new GbmsLibrary);
    library->module_ = Module::openBeside(&kAnchor, fileName);
    if (!library->module_) {
        if (error)
            *error = library->module_.error();
        return nullptr;
    }
    const Module& m = library->module_;
    GbmsFunctions& f = library->api_;
    std::string missing;
    bind(m, "GBMSAPI_GetAttachedDeviceList", f.getAttachedDeviceList, missing);
    bind(m, "GBMSAPI_OpenDevice", f.openDevice, missing);
    bind(m, "GBMSAPI_GetDeviceOptions", f.getDeviceOptions, missing);
    bind(m, "GBMSAPI_GetDeviceFeatures", f.getDeviceFeatures, missing);
    bind(m, "GBMSAPI_GetScannerStatus", f.getScannerStatus, missing);
    bind(m, "GBMSAPI_VUI_GetScreenStatus", f.getScreenStatus, missing);
    bind(m, "GBMSAPI_SetHardwareFakeFingerDetectionThreshold", f.setHardwareFakeFingerThreshold, missing);
    bind(m, "GBMSAPI_SetSoftwareFakeFingerDetectionThreshold", f.setSoftwareFakeFingerThreshold, missing);
    bind(m, "GBMSAPI_StartAcquisition", f.startAcquisition, missing);
    bind(m, "GBMSAPI_StopAcquisition", f.stopAcquisition, missing);
    bind(m, "GBMSAPI_ReleaseAcquisition", f.releaseAcquisition, missing);
    bind(m, "GBMSAPI_VUI_LCD_GetLcdFeatures", f.getLcdFeatures, missing);
    bind(m, "GBMSAPI_VUI_LCD_SetArtefactLimitOnStopScreen", f.setArtefactLimit, missing);
    bind(m, "GBMSAPI_VUI_LCD_SetArtefactIntermediateLimitOnStopScreen", f.setArtefactIntermediateLimit,
         missing);
    bind(m, "GBMSAPI_VUI_LCD_SetQualityIntermediateLimitOnStopScreen", f.setQualityIntermediateLimit,
         missing);
    bind(m, "GBMSAPI_VUI_LCD_SetContrastIntermediateLimitOnStopScreen", f.setContrastIntermediateLimit,
         missing);
    bind(m, "GBMSAPI_VUI_LCD_SetCompletenessIntermediateLimitOnStopScreen",
         f.setCompletenessIntermediateLimit, missing);
    bind(m, "GBMSAPI_VUI_LCD_ResetDisplay", f.resetDisplay, missing);
    bind(m, "GBMSAPI_VUI_LCD_ShowError", f.showError, missing);
    bind(m, "GBMSAPI_VUI_LCD_PrepareAcquisitionScreen", f.prepareAcquisitionScreen, missing);
    bind(m, "GBMSAPI_VUI_SoundRequest", f.soundRequest, missing);
    bind(m, "GBMSAPI_HardwareFakeFingerDetection", f.hardwareFakeFingerDetection, missing);
    bind(m, "GBMSAPI_GetImageQuality", f.getImageQuality, missing);
    bind(m, "GBMSAPI_GetSegmentCount", f.getSegmentCount, missing);
    if (!missing.empty()) {
        if (error)
            *error = fileName + " lacks " + missing;
        return nullptr;
    }
    return library;
}

BeepLibrary::BeepLibrary(const std::string& fileName)
    : module_(Module::openBeside(&kAnchor, fileName))
{
    if (module_)
        beep_ = module_.function<DSBeep_Beep_Fn>("DSBeep_Beep");
}

void BeepLibrary::beep(int frequency, int durationMs) const
{
    if (beep_)
        beep_(frequency, durationMs);
}

} // namespace vz::capture
