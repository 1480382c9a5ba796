// A copy of camscan in a folder of its own, with or without the scripted camera SDK
// beside it, loaded the way hosts load it (RTLD_LOCAL).
#pragma once

#include "adapters/camscan/tests/fake_camera_sdk.h"
#include "livescan.h"
#include "platform/module.h"
#include "platform/testing/temp_env.h"

#include <memory>

namespace camscan::testing {

#define CAMSCAN_EXPORT_NAMES(X)                                                                   \
    X(Init) X(Close) X(GetChannelCount) X(SetBright) X(SetContrast) X(GetBright) X(GetContrast)   \
    X(GetMaxImageSize) X(GetCaptWindow) X(SetCaptWindow) X(BeginCapture) X(EndCapture)            \
    X(GetFPRawData) X(IsSupportCaptWindow) X(IsSupportSetup) X(IsSupportPreview) X(Setup)         \
    X(GetPreviewImageSize) X(GetPreviewData) X(GetVersion) X(GetDesc) X(GetErrorInfo)

struct CamscanApi {
#define CAMSCAN_API_ENTRY(name) decltype(&LIVESCAN_##name) name = nullptr;
    CAMSCAN_EXPORT_NAMES(CAMSCAN_API_ENTRY)
#undef CAMSCAN_API_ENTRY
};

struct CamscanInstall {
    vz::test::TempFolder folder;
    vz::Module fakeSdk;  // not open when installed without the SDK
    vz::Module camscan;
    CamscanApi api;
    FakeCameraSdk sdk{};
    bool complete = false;  // every export and control entry was found

    enum class Sdk { Complete, Incomplete, Missing };
    // The SDK is loaded first so that the test can script it before camscan binds it.
    static std::unique_ptr<CamscanInstall> create(Sdk sdk = Sdk::Complete);
};

// The camscan library as built.
const char* builtCamscanFile();

} // namespace camscan::testing
