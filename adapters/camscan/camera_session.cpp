/*
 * Keeps one parameter block that open fills, the setters change and each frame read hands to the
 * SDK again, so a new setting takes effect at the next read. The cameraOpen flag decides whether a
 * read or close reaches the SDK at all.
 */
#include "adapters/camscan/camera_session.h"

#include "adapters/camscan/camera_values.h"

#include <cstring>

namespace camscan {

int CameraSession::open(unsigned char* rawBuffer, int brightness, int contrast)
{
    if (isOpen())
        return MVC_OK;
    // Zeroing comes first: it would wipe settings written earlier, and it leaves the handle null
    // for the failure check below.
    std::memset(&block_, 0, sizeof block_);
    setBrightness(brightness);
    setContrast(contrast);
    block_.params.rawBuffer = rawBuffer;
    block_.params.height = kFrameHeight;
    block_.params.width = kFrameWidth;
    block_.params.fixedWord1 = 270;
    block_.params.fixedWord2 = 140;
    if (!sdk_) {
        block_.lastResult = MVC_NO_DEVICE;
        return block_.lastResult;
    }
    int cameraIndex = 0;
    int result = sdk_->init(MVC_MODEL_NAME, &cameraIndex, &block_.params, &block_.handle);
    if (result == MVC_OK)
        result = sdk_->setBw(block_.handle, MVC_OUTPUT_GREY);
    block_.lastResult = result;
    if (result != MVC_OK) {
        // If init succeeded but the output mode failed, a handle exists and must be released here,
        // because close() skips a session not marked open.
        if (block_.handle)
            sdk_->uninit(&block_.handle);
        block_.handle = nullptr;
        return result;
    }
    block_.deviceLost = 0;
    block_.cameraOpen = 1;
    return MVC_OK;
}

void CameraSession::close()
{
    if (!isOpen())
        return;
    sdk_->uninit(&block_.handle);
    block_.handle = nullptr;
    block_.cameraOpen = 0;
}

void CameraSession::setBrightness(int brightness)
{
    block_.params.exposure = exposureFromBrightness(brightness);
}

void CameraSession::setContrast(int contrast)
{
    const auto gain = static_cast<uint8_t>(gainFromContrast(contrast));
    block_.params.gain[0] = block_.params.gain[1] = block_.params.gain[2] = gain;
}

int CameraSession::readFrame()
{
    if (!isOpen())
        return MVC_NO_DEVICE;
    block_.lastResult = sdk_->getRawData(block_.handle, &block_.params);
    return block_.lastResult;
}

int CameraSession::interfaceCode(int sdkResult)
{
    if (isOpen() && sdkResultMeansNoDevice(sdkResult))
        block_.deviceLost = 1;
    return interfaceCodeFromSdkResult(sdkResult);
}

} // namespace camscan
