/*
 * Pure conversions between interface values and SDK values, with no state, so they can run in any
 * order.
 */
#include "adapters/camscan/camera_values.h"

#include "adapters/camscan/camera_sdk.h"
#include "livescan.h"

#include <algorithm>

namespace camscan {

int exposureFromBrightness(int brightness)
{
    const int b = std::clamp(brightness, 0, 255);
    // Integer division makes steps: 6 gives 48 / 50 = 0, so 40; 7 gives 1, so 39. At 255 the
    // result is 0, raised to 1.
    return std::max(1, 40 - 8 * b / 50);
}

int gainFromContrast(int contrast)
{
    if (contrast < 0)
        return 1;
    // 256 / 4 would be 64, one above the largest gain.
    if (contrast >= 256)
        return 63;
    return std::max(1, contrast / 4);
}

bool sdkResultMeansNoDevice(int sdkResult)
{
    return sdkResult == MVC_NO_DEVICE || sdkResult == MVC_DEVICE_GONE || sdkResult == MVC_DEVICE_FAILURE;
}

int interfaceCodeFromSdkResult(int sdkResult)
{
    if (sdkResult == MVC_OK)
        return LIVESCAN_SUCCESS;
    if (sdkResultMeansNoDevice(sdkResult))
        return LIVESCAN_ERROR_NO_DEVICE;
    if (sdkResult == MVC_BAD_PARAMETER)
        return LIVESCAN_ERROR_PARAMETER;
    if (sdkResult == MVC_NO_MEMORY)
        return LIVESCAN_ERROR_MEMORY;
    return LIVESCAN_ERROR_NOT_INITIALIZED;
}

} // namespace camscan
