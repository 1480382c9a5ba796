/*
 * Loads the SDK library and resolves its entry points into locals, then moves both into the object
 * only when the set is complete, so a failed bind leaves it unbound with the reason in error_.
 */
#include "adapters/camscan/camera_sdk_binding.h"

#include <type_traits>

namespace camscan {

bool CameraSdkBinding::bind(const void* anchor)
{
    unbind();
    vz::Module sdk = vz::Module::openBeside(anchor, MVC_SDK_FILE_NAME);
    if (!sdk) {
        error_ = sdk.error();
        return false;
    }
    CameraSdk entries;
    bool complete = true;
    auto resolve = [&](auto& entry, const char* name) {
        entry = sdk.function<std::remove_reference_t<decltype(entry)>>(name);
        // The first missing entry point keeps its error text; later lookups still run but cannot
        // overwrite it.
        if (!entry && complete) {
            complete = false;
            error_ = sdk.error();
        }
    };
    resolve(entries.init, "MV_Usb2Init");
    resolve(entries.setBw, "MV_Usb2SetBw");
    resolve(entries.getRawData, "MV_Usb2GetRawData");
    resolve(entries.uninit, "MV_Usb2Uninit");
    if (!complete)
        return false;
    module_ = std::move(sdk);
    sdk_ = entries;
    error_.clear();
    return true;
}

void CameraSdkBinding::unbind()
{
    sdk_ = CameraSdk{};
    module_.close();
}

} // namespace camscan
