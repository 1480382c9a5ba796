#include "scancore/driver/capture.h"

#include "scancore/driver/attributes.h"
#include "scancore/driver/device_memory.h"

#include "platform/clock.h"
#include "platform/le_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace scancore {
namespace {

constexpr unsigned kEngineTimeoutMs = 10000;

void stopEngine(DeviceSession& d) {
    std::shared_ptr<CaptureEngine> engine;
    {
        vz::LockGuard guard(d.engineLock);
        engine.swap(d.engine);
    }
    if (engine)
        engine->stop();
}

// Programs the sensor window centred on the sensor, moved by the block's read-out offsets.
void programSensorWindow(int ch, const std::uint8_t* block) {
    const int width = vz::readLe16(block + 13), height = vz::readLe16(block + 15);
    if (width < 1 || width > 1280 || height < 1 || height > 1024)
        return;
    int x = (width - kOutputSide) / 2 + 2 * vz::readLe16Signed(block);
    int y = (height - kOutputSide) / 2 + 2 * vz::readLe16Signed(block + 2);
    // Offsets that would put the window outside the sensor are not sent.
    if (x < 0 || y < 0 || x + kOutputSide > width || y + kOutputSide > height)
        return;
    int w = kOutputSide, h = kOutputSide;
    accessImageSize(ch, &x, &y, &w, &h, false);
}

void loadCalibration(int ch) {
    DeviceSession& d = session();
    ScanDevice& device = *d.device;
    std::uint8_t head[kCalibrationRecordBytes] = {};
    if (readDeviceMemory(device, MemoryArea::Reserved, kCalibrationRecordOffset, head, sizeof head) != 1)
        return;
    auto record = parseCalibrationRecord(head);
    if (!record)
        return;
    std::vector<std::uint8_t> table(record->tableBytes);
    if (readDeviceMemory(device, MemoryArea::Reserved, kCalibrationTableOffset, table.data(),
                         static_cast<int>(table.size())) != 1)
        return;
    auto grids = parseCalibrationTable(*record, table.data(), static_cast<int>(table.size()));
    if (!grids) {
        d.calibrationLoaded = false;
        return;
    }
    auto map = DistortionMap::build(*record, *grids);
    if (!map) {
        d.calibrationLoaded = false;
        return;
    }
    {
        vz::LockGuard guard(d.frameWorkLock);
        d.distortion = std::move(map);
        if (!ensure(d.correctionBuffer, kCorrectedFrameBytes)) {
            d.distortion.reset();
            return;
        }
    }
    d.calibrationLoaded = true;
    int x = 0, y = 0, w = 0, h = 0;
    if (accessImageSize(ch, &x, &y, &w, &h, true) != 1) {
        d.calibrationLoaded = false;
        return;
    }
    w = kOutputSide;
    h = kOutputSide;
    if (accessImageSize(ch, &x, &y, &w, &h, false) != 1 || d.engineSize.load().width != kCorrectedFrameSide ||
        d.engineSize.load().height != kCorrectedFrameSide) {
        d.calibrationLoaded = false;
        return;
    }
    const int rate = currentAttributes().frameRate;
    if (rate >= 10 && rate <= 30)
        device.writeRequest(kRequestSetFrameRate, static_cast<std::uint16_t>(rate));
}

} // namespace

bool ensure(std::vector<std::uint8_t>& buffer, std::size_t bytes) {
    if (buffer.size() >= bytes)
        return true;
    try {
        buffer.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int probeDevice() {
    ScanDevice* device = session().device.get();
    std::uint8_t rate = 0;
    return device && device->readRequest(kRequestGetFrameRate, 0, 0, &rate, 1) ? LIVESCAN_SUCCESS
                                                                              : LIVESCAN_ERROR_DEVICE_ACCESS;
}

int channelCheck(int ch) {
    DeviceSession& d = session();
    if (!d.device)
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    if (ch < 0 || ch >= d.device->linkCount())
        return LIVESCAN_ERROR_NO_DEVICE;
    const std::int64_t now = vz::steadyMilliseconds();
    // One thread probes and, when the scanner is gone, reopens it; the others wait for that.
    // The count of processes is joined once under the same lock.
    std::unique_lock<std::mutex> probe(d.probeLock);
    if (now - d.lastProbeMs >= 1000) {
        d.lastProbeMs = now;
        if (probeDevice() == LIVESCAN_ERROR_DEVICE_ACCESS) {
            stopEngine(d);
            bool reopened = false;
            for (int i = 0; i < kMaxLinks && !reopened; ++i)
                reopened = d.device->openLink(i);
            if (!reopened)
                return LIVESCAN_ERROR_NO_DEVICE;
        }
    }
    if (!d.processCount.attached())
        d.processCount.attach(linkProvider().sharedStateName());
    probe.unlock();
    d.lastError = LIVESCAN_SUCCESS;
    return LIVESCAN_SUCCESS;
}

int accessImageSize(int ch, int* x, int* y, int* width, int* height, bool read) {
    DeviceSession& d = session();
    if (!d.device)
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    std::uint8_t b[8] = {};
    if (read) {
        if (!d.device->readRequest(kRequestSensorWindow, 0, 0, b, sizeof b))
            return LIVESCAN_ERROR_DEVICE_ACCESS;
        int wx = vz::readLe16(b), wy = vz::readLe16(b + 2), ww = vz::readLe16(b + 4), wh = vz::readLe16(b + 6);
        if (ww < kMinStreamWidth || ww > kMaxStreamWidth || wh < kMinStreamHeight || wh > kMaxStreamHeight)
            return LIVESCAN_ERROR_DEVICE_ACCESS;
        d.engineSize = FrameSize{ww, wh};
        const FrameSize output = d.outputSize;
        if (output.width == kOutputSide && output.height == kOutputSide && ww == kCorrectedFrameSide &&
            wh == kCorrectedFrameSide) {
            wx += 16;
            wy += 16;
            ww = wh = kOutputSide;
        }
        if (x) *x = wx;
        if (y) *y = wy;
        if (width) *width = ww;
        if (height) *height = wh;
        return LIVESCAN_SUCCESS;
    }
    if (!width || !height)
        return LIVESCAN_ERROR_PARAMETER;
    int wx = x ? *x : 0, wy = y ? *y : 0, ww = *width, wh = *height;
    const int outW = ww, outH = wh;
    if (d.calibrationLoaded && ww == kOutputSide && wh == kOutputSide) {
        ww = wh = kCorrectedFrameSide;
        wx -= 16;
        wy -= 16;
    }
    if (wx < 0 || wy < 0 || wx > 0xFFFF || wy > 0xFFFF || ww < kMinStreamWidth || ww > kMaxStreamWidth ||
        wh < kMinStreamHeight || wh > kMaxStreamHeight)
        return LIVESCAN_ERROR_PARAMETER;
    const int values[4] = {wx, wy, ww, wh};
    for (int i = 0; i < 4; ++i)
        vz::writeLe16(b + 2 * i, static_cast<std::uint32_t>(values[i]));
    if (!d.device->writeRequest(kRequestSensorWindow, 0, 0, b, sizeof b))
        return LIVESCAN_ERROR_DEVICE_ACCESS;
    {
        vz::LockGuard guard(d.frameWorkLock);
        if (!ensure(d.correctionBuffer, static_cast<std::size_t>(ww) * wh))
            return LIVESCAN_ERROR_MEMORY;
    }
    d.outputSize = FrameSize{outW, outH};
    d.engineSize = FrameSize{ww, wh};
    return LIVESCAN_SUCCESS;
}

void loadStoredShading() {
    DeviceSession& d = session();
    std::uint8_t head[kShadingRecordBytes] = {};
    if (!d.device ||
        readDeviceMemory(*d.device, MemoryArea::Reserved, kShadingRecordOffset, head, sizeof head) != 1)
        return;
    const int bytes = Shading::storedTableBytes(head);
    if (bytes == 0)
        return;
    std::vector<std::uint8_t> table(bytes);
    if (readDeviceMemory(*d.device, MemoryArea::Reserved, kShadingTableOffset, table.data(), bytes) != 1)
        return;
    vz::LockGuard guard(d.frameWorkLock);
    d.post.shading().loadStored(head, table.data(), bytes);
}

int beginCapture(int ch) {
    DeviceSession& d = session();
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return rc;
    {
        vz::LockGuard guard(d.frameWorkLock);
        if (!ensure(d.rawFrame, kRawFrameBytes))
            return LIVESCAN_ERROR_MEMORY;
    }
    if (d.currentEngine()) {
        int rc = probeDevice();
        if (rc != LIVESCAN_SUCCESS)
            return rc;
        d.captureBegun(ch);
        return LIVESCAN_SUCCESS;
    }
    // The frame lock makes the engine's start one at a time: the preview thread already
    // holds it when it starts capture, so no other lock may come before it.
    vz::LockGuard frameGuard(d.frameWorkLock);
    if (d.currentEngine()) {
        d.captureBegun(ch);
        return LIVESCAN_SUCCESS;
    }
    ScanDevice& device = *d.device;
    std::uint8_t block[kDefaultBlockBytes] = {};
    if (!readDefaultBlock(device, false, block))
        return LIVESCAN_ERROR_DEVICE_ACCESS;
    programSensorWindow(ch, block);
    loadCalibration(ch);

    const ScanEndpointInfo* bulkIn = device.object().bulkIn;
    if (!bulkIn || bulkIn->maxPacketSize == 0)
        return LIVESCAN_ERROR_DEVICE_ACCESS;
    const FrameSize size = d.engineSize;
    auto engine = std::make_shared<CaptureEngine>(device, *bulkIn, size.width, size.height, kEngineTimeoutMs);
    HardwareInfo info;
    engine->hardwareType = readHardwareInfo(device, info) == LIVESCAN_SUCCESS ? info.hardwareType() : 0;
    if (!engine->start())
        return LIVESCAN_ERROR_DEVICE_DENIED;
    if (!device.writeRequest(kRequestStartStreaming, 0)) {
        engine->stop();
        return LIVESCAN_ERROR_DEVICE_ACCESS;
    }
    {
        vz::LockGuard guard(d.engineLock);
        d.engine = engine;
    }
    d.captureBegun(ch);
    return LIVESCAN_SUCCESS;
}

int endCapture(int ch) {
    DeviceSession& d = session();
    if (!d.isOpen() || !d.device)
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    if (ch != d.currentChannel)
        return LIVESCAN_ERROR_NO_AUTHORIZATION;
    d.captureEnded();
    return LIVESCAN_SUCCESS;
}

} // namespace scancore

using namespace scancore;

extern "C" {

VZ_EXPORT int VZ_CALL LIVESCAN_BeginCapture(int ch) { return record(beginCapture(ch)); }

VZ_EXPORT int VZ_CALL LIVESCAN_EndCapture(int ch) { return record(endCapture(ch)); }

VZ_EXPORT int VZ_CALL LIVESCAN_SetCaptWindow(int ch, int x, int y, int width, int height) {
    DeviceSession& d = session();
    if (width < 240 || width > 640 || height < 240 || height > 640 || x < 0 || y < 0 || x + width > 640 ||
        y + height > 640 || width % 4 != 0)
        return fail(LIVESCAN_ERROR_PARAMETER);
    vz::LockGuard guard(d.frameWorkLock);
    if (!ensure(d.windowBuffer, kWindowBufferBytes))
        return fail(LIVESCAN_ERROR_MEMORY);
    d.captureWindow = CaptureWindow{x, y, width, height};
    d.changed();
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetCaptWindow(int ch, int* x, int* y, int* width, int* height) {
    const CaptureWindow w = session().captureWindow;
    if (x) *x = w.x;
    if (y) *y = w.y;
    if (width) *width = w.width;
    if (height) *height = w.height;
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetMaxImageSize(int ch, int* width, int* height) {
    if (width) *width = 640;
    if (height) *height = 640;
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetImageSize(int* width, int* height) {
    return LIVESCAN_GetCaptWindow(session().currentChannel, nullptr, nullptr, width, height);
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetDefaultImageCapture(int ch) {
    return LIVESCAN_SetCaptWindow(ch, 120, 200, 400, 400);
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetCaptureQuality(int quality) {
    DeviceSession& d = session();
    if (!d.isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (quality < 1)
        return fail(LIVESCAN_ERROR_PARAMETER);
    d.qualityThreshold = std::min(quality, 99);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_CancelAutoCapture(int ch) {
    DeviceSession& d = session();
    if (!d.isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    d.cancelAutoCaptures();
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_CancelAutoGetFPBmpData(int ch) { return LIVESCAN_CancelAutoCapture(ch); }

} // extern "C"
