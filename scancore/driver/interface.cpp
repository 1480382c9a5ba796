// The interface frame: Init and Close, the process-wide state, error and description
// texts, device counting and the library's load and unload.
#include "scancore/driver/attributes.h"
#include "scancore/driver/capture.h"
#include "scancore/driver/device_session.h"
#include "scancore/driver/error_text.h"
#include "scancore/driver/preview_window.h"

#include "platform/language.h"

#include <cstring>
#include <new>

namespace scancore {

namespace {

bool allocate(std::vector<std::uint8_t>& buffer, std::size_t bytes) {
    try {
        buffer.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void freeBuffers(DeviceSession& d) {
    vz::LockGuard guard(d.frameWorkLock);
    for (auto* b : {&d.workA, &d.workB, &d.frameBuffer, &d.rawFrame, &d.windowBuffer, &d.correctionBuffer})
        std::vector<std::uint8_t>().swap(*b);
    d.distortion.reset();
    d.post = PostProcessor{};
}

void buildStretchTable(DeviceSession& d) {
    for (int i = 0; i < 256; ++i)
        d.stretchTable[i] = static_cast<std::uint8_t>(i <= 22 ? 0 : i >= 233 ? 255 : (255 * i - 5865) / 209);
}

int closeDevice() {
    DeviceSession& d = session();
    vz::LockGuard guard(d.initLock);
    if (!d.isOpen())
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    d.cancelAutoCaptures();
    autoAdjustMode(0);
    if (d.dialog.requestClose())
        d.dialog.closed().wait(std::chrono::milliseconds(5000));
    stopPreview();
    // The engine goes away below: no automatic capture may still wait on it.
    d.waitForAutoCaptures();
    {
        std::shared_ptr<CaptureEngine> engine;
        {
            vz::LockGuard engineGuard(d.engineLock);
            engine.swap(d.engine);
        }
        if (engine)
            engine->stop();
        // A stream that lost frames may have left the pipe stalled for the next user.
        if (engine && engine->lostFrames() > 0 && d.device && d.device->object().bulkIn)
            d.device->resetEndpoint(*d.device->object().bulkIn);
    }
    if (d.device) {
        ScanDevice* device = d.device.get();
        d.processCount.detach([device] { device->writeRequest(kRequestStopStreaming, 1); });
        d.device->closeLink();
        d.device.reset();
    }
    d.captureWindow = CaptureWindow{0, 0, 640, 640};
    d.outputSize = FrameSize{};
    d.engineSize = FrameSize{};
    freeBuffers(d);
    d.closed();
    d.calibrationLoaded = false;
    {
        vz::LockGuard attributeGuard(d.attributeLock);
        d.attributes.current = ScanImageAttrib{};
    }
    {
        std::lock_guard<std::mutex> probeGuard(d.probeLock);
        d.lastProbeMs = 0;
    }
    return LIVESCAN_SUCCESS;
}

int initDevice() {
    DeviceSession& d = session();
    if (d.isOpen())
        return LIVESCAN_SUCCESS;
    vz::LockGuard guard(d.initLock);
    if (d.isOpen())
        return LIVESCAN_SUCCESS;
    d.beginVideo = nullptr;
    d.endVideo = nullptr;
    if (!allocate(d.workA, kWorkBufferBytes) || !allocate(d.workB, kWorkBufferBytes))
        return LIVESCAN_ERROR_MEMORY;

    if (!d.device)
        d.device = d.activeIndex == -1 ? ScanDevice::openFirst() : ScanDevice::openIndex(d.activeIndex);
    if (!d.device || !d.device->isOpen() || d.device->linkCount() < 1) {
        d.device.reset();
        freeBuffers(d);
        return LIVESCAN_ERROR_NO_DEVICE;
    }
    ScanDevice& device = *d.device;
    d.opened();
    d.algorithm = 1;
    {
        std::lock_guard<std::mutex> probeGuard(d.probeLock);
        d.lastProbeMs = 0;
    }

    // The attribute lock is never held while the frame lock is taken: the preview thread
    // takes them the other way round.
    const bool attributesRead = [&] {
        vz::LockGuard attributeGuard(d.attributeLock);
        AttributeState& a = d.attributes;
        a.current = ScanImageAttrib{};
        const bool rangesRead = readAttributeRanges(device, a.range);
        if (!rangesRead)
            a.range = defaultAttributeRanges(device.vendorId(), device.productId());
        std::uint8_t block[kDefaultBlockBytes] = {};
        if (readDefaultBlock(device, false, block)) {
            ScanImageAttrib wanted = attributesFromBlock(block);
            applyAttributes(wanted, false);
        } else if (!rangesRead) {
            return false;
        }
        std::uint8_t b = 0;
        if (device.readRequest(kRequestGetBrightness, 0, 0, &b, 1))
            a.brightCache = b;
        if (device.readRequest(kRequestGetContrast, 0, 0, &b, 1))
            a.contrastCache = b;
        loadAdjustState();
        return true;
    }();
    d.invertedModel = device.vendorId() == kScannerVendorId && device.productId() == 0x100a;
    if (!attributesRead) {
        d.device.reset();
        d.closed();
        freeBuffers(d);
        return LIVESCAN_ERROR_DEVICE_DENIED;
    }

    {
        vz::LockGuard frameGuard(d.frameWorkLock);
        d.post = PostProcessor{};
    }
    loadStoredShading();
    buildStretchTable(d);
    vz::LockGuard frameGuard(d.frameWorkLock);
    if (!allocate(d.frameBuffer, kFrameBufferBytes)) {
        d.device.reset();
        d.closed();
        freeBuffers(d);
        return LIVESCAN_ERROR_MEMORY;
    }
    return LIVESCAN_SUCCESS;
}

__attribute__((destructor)) void unloadLibrary() {
    if (session().isOpen())
        closeDevice();
}

} // namespace
} // namespace scancore

using namespace scancore;

extern "C" {

VZ_EXPORT int scancore_export6 = 0;

VZ_EXPORT int VZ_CALL LIVESCAN_Init(void) {
    int rc = initDevice();
    if (rc == LIVESCAN_SUCCESS)
        session().lastError = LIVESCAN_SUCCESS;
    return record(rc);
}

VZ_EXPORT int VZ_CALL LIVESCAN_Close(void) { return record(closeDevice()); }

VZ_EXPORT int VZ_CALL LIVESCAN_GetChannelCount(void) {
    DeviceSession& d = session();
    if (!d.isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    return d.device && d.device->isOpen() ? 1 : 0;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetDeviceState(void) {
    int channels = LIVESCAN_GetChannelCount();
    if (channels < 0)
        return channels;
    if (channels == 0)
        return LIVESCAN_STATE_NO_LINK;
    return session().device->transferInProgress() ? LIVESCAN_STATE_TRANSFERRING : LIVESCAN_STATE_READY;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetDevCount(void) {
    int count = linkProvider().countScanners();
    return count < 0 ? fail(LIVESCAN_ERROR_DEVICE_DENIED) : count;
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetActiveDev(int index) {
    DeviceSession& d = session();
    if (index < -1 || index > 8)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (d.isOpen())
        return fail(LIVESCAN_ERROR_NO_AUTHORIZATION);
    d.activeIndex = index;
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportCaptWindow(int ch) {
    return session().isOpen() ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_NOT_INITIALIZED);
}

VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportSetup(void) {
    return session().isOpen() ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_NOT_INITIALIZED);
}

VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportPreview(void) { return 0; }

VZ_EXPORT int VZ_CALL LIVESCAN_GetPreviewImageSize(int ch, int* width, int* height) {
    const FrameSize output = session().outputSize;
    if (width) *width = output.width;
    if (height) *height = output.height;
    return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED);
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetPreviewData(int ch, unsigned char* data) {
    return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED);
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetErrorInfo(int code, char* text) {
    if (!text)
        return fail(LIVESCAN_ERROR_PARAMETER);
    const bool known = errorTextKnown(code);
    const char* message = errorText(known ? code : LIVESCAN_ERROR_BAD_ERROR_CODE, vz::systemLanguageIsChinesePrc());
    std::strncpy(text, message, LIVESCAN_ERROR_TEXT_SIZE - 1);
    text[LIVESCAN_ERROR_TEXT_SIZE - 1] = '\0';
    return known ? LIVESCAN_SUCCESS : fail(LIVESCAN_ERROR_BAD_ERROR_CODE);
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetVersion(void) { return 100; }

VZ_EXPORT int VZ_CALL LIVESCAN_GetDesc(char* text) {
    if (!text)
        return LIVESCAN_SUCCESS;
    const DeviceSession& d = session();
    const char* desc = description(vz::systemLanguageIsChinesePrc(), d.outputSize.load().width == 640 &&
                                                                       d.outputSize.load().height == 640);
    std::strncpy(text, desc, LIVESCAN_DESC_TEXT_SIZE - 1);
    text[LIVESCAN_DESC_TEXT_SIZE - 1] = '\0';
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_Get_Version(char* text) {
    if (!text)
        return fail(LIVESCAN_ERROR_PARAMETER);
    std::memcpy(text, "VX1.60", LIVESCAN_VERSION_TEXT_SIZE);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetCode(int* code) {
    if (!code)
        return fail(LIVESCAN_ERROR_PARAMETER);
    std::memcpy(code, "0012", 4);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL ZEVA_VendorRequest(int direction, int request, int value, int index,
                                         unsigned char* data, int* length) {
    DeviceSession& d = session();
    if (!d.device) {
        d.lastError = LIVESCAN_ERROR_NOT_INITIALIZED;
        return 0;
    }
    int bytes = length ? *length : 0;
    if (bytes < 0 || bytes > 0xFFFF || (bytes > 0 && !data))
        return 0;
    int moved = d.device->vendorRequest(direction == 1, static_cast<std::uint8_t>(request),
                                        static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(index),
                                        data, static_cast<std::uint16_t>(bytes));
    if (moved < 0)
        return 0;
    if (length)
        *length = moved;
    return 1;
}

VZ_EXPORT ScanDeviceObject* VZ_CALL ZEVA_GetDeviceObject(void) {
    DeviceSession& d = session();
    return d.device ? &d.device->object() : nullptr;
}

VZ_EXPORT ScanCaptureEngine* VZ_CALL ZEVA_GetCaptureEngine(void) {
    // The engine stays alive while the host holds the pointer only until Close.
    return session().currentEngine().get();
}

} // extern "C"
