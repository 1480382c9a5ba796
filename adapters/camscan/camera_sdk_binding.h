// The binding to the camera SDK: libMVCAPI.so from camscan's own folder first,
// then by plain name, with all four entry points or none.
#pragma once

#include "adapters/camscan/camera_sdk.h"
#include "platform/module.h"

#include <string>

namespace camscan {

struct CameraSdk {
    MV_Usb2InitFn init = nullptr;
    MV_Usb2SetBwFn setBw = nullptr;
    MV_Usb2GetRawDataFn getRawData = nullptr;
    MV_Usb2UninitFn uninit = nullptr;
};

class CameraSdkBinding {
public:
    // `anchor` is an address inside camscan. False, with nothing kept loaded, when
    // the library is missing or lacks an entry point; error() says why.
    bool bind(const void* anchor);
    void unbind();

    bool bound() const { return module_.isOpen(); }
    const CameraSdk& sdk() const { return sdk_; }
    const std::string& error() const { return error_; }

private:
    vz::Module module_;
    CameraSdk sdk_{};
    std::string error_;
};

} // namespace camscan
