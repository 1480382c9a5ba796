#include "scancore/driver/capture.h"

#include "scancore/driver/attributes.h"
#include "scancore/driver/bitmap_image.h"
#include "scancore/driver/device_memory.h"
#include "scancore/driver/finger_quality.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace scancore {
namespace {

constexpr int kFrameWaits = 16;
constexpr auto kFrameWait = std::chrono::milliseconds(500);
constexpr unsigned kEngineTimeoutMs = 10000;

int word(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
short signedWord(const std::uint8_t* p) { return static_cast<short>(word(p)); }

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

void stopEngine(Driver& d) {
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
    const int width = word(block + 13), height = word(block + 15);
    if (width < 1 || width > 1280 || height < 1 || height > 1024)
        return;
    int x = (width - kOutputSide) / 2 + 2 * signedWord(block);
    int y = (height - kOutputSide) / 2 + 2 * signedWord(block + 2);
    // Offsets that would put the window outside the sensor are not sent.
    if (x < 0 || y < 0 || x + kOutputSide > width || y + kOutputSide > height)
        return;
    int w = kOutputSide, h = kOutputSide;
    accessImageSize(ch, &x, &y, &w, &h, false);
}

void loadCalibration(int ch) {
    Driver& d = driver();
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
    if (accessImageSize(ch, &x, &y, &w, &h, false) != 1 || d.engineWidth != kCorrectedFrameSide ||
        d.engineHeight != kCorrectedFrameSide) {
        d.calibrationLoaded = false;
        return;
    }
    const int rate = d.attributes.current.frameRate;
    if (rate >= 10 && rate <= 30)
        device.writeRequest(kRequestSetFrameRate, static_cast<std::uint16_t>(rate));
}

void fixFrame(std::uint8_t* frame, int width, int height, int hardwareType) {
    Driver& d = driver();
    if (hardwareType >= 1 && hardwareType <= 3 && width >= 3) {
        // These sensors leave their two rightmost columns dark at the top.
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = frame + static_cast<std::size_t>(y) * width;
            if (row[width - 1] > 180 || row[width - 2] > 180)
                break;
            row[width - 1] = row[width - 2] = row[width - 3];
        }
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height;
    if (d.invertedModel)
        for (std::size_t i = 0; i < bytes; ++i)
            frame[i] = static_cast<std::uint8_t>(~frame[i]);
    if (d.contrastStretch)
        for (std::size_t i = 0; i < bytes; ++i)
            frame[i] = d.stretchTable[frame[i]];
}

// Copies a width x height window at (x, y) of a frame; parts outside the frame stay white.
void cutWindow(const std::uint8_t* frame, int frameWidth, int frameHeight, int x, int y, int width,
               int height, std::uint8_t* out) {
    if (x >= 0 && y >= 0 && x + width <= frameWidth && y + height <= frameHeight) {
        for (int row = 0; row < height; ++row)
            std::memcpy(out + static_cast<std::size_t>(row) * width,
                        frame + static_cast<std::size_t>(y + row) * frameWidth + x, width);
        return;
    }
    for (int row = 0; row < height; ++row) {
        std::uint8_t* target = out + static_cast<std::size_t>(row) * width;
        const int sy = y + row;
        if (sy < 0 || sy >= frameHeight) {
            std::memset(target, 255, width);
            continue;
        }
        for (int col = 0; col < width; ++col) {
            const int sx = x + col;
            target[col] = (sx >= 0 && sx < frameWidth) ? frame[static_cast<std::size_t>(sy) * frameWidth + sx] : 255;
        }
    }
}

} // namespace

int probeDevice() {
    ScanDevice* device = driver().device.get();
    std::uint8_t rate = 0;
    return device && device->readRequest(kRequestGetFrameRate, 0, 0, &rate, 1) ? LIVESCAN_SUCCESS
                                                                              : LIVESCAN_ERROR_DEVICE_ACCESS;
}

int channelCheck(int ch) {
    Driver& d = driver();
    if (!d.device)
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    if (ch < 0 || ch >= d.device->linkCount())
        return LIVESCAN_ERROR_NO_DEVICE;
    const std::int64_t now = vz::steadyMilliseconds();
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
    d.lastError = LIVESCAN_SUCCESS;
    return LIVESCAN_SUCCESS;
}

int accessImageSize(int ch, int* x, int* y, int* width, int* height, bool read) {
    Driver& d = driver();
    if (!d.device)
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    std::uint8_t b[8] = {};
    if (read) {
        if (!d.device->readRequest(kRequestSensorWindow, 0, 0, b, sizeof b))
            return LIVESCAN_ERROR_DEVICE_ACCESS;
        int wx = word(b), wy = word(b + 2), ww = word(b + 4), wh = word(b + 6);
        if (ww < kMinStreamWidth || ww > kMaxStreamWidth || wh < kMinStreamHeight || wh > kMaxStreamHeight)
            return LIVESCAN_ERROR_DEVICE_ACCESS;
        d.engineWidth = ww;
        d.engineHeight = wh;
        if (d.outputWidth == kOutputSide && d.outputHeight == kOutputSide && ww == kCorrectedFrameSide &&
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
    for (int i = 0; i < 4; ++i) {
        b[2 * i] = static_cast<std::uint8_t>(values[i]);
        b[2 * i + 1] = static_cast<std::uint8_t>(values[i] >> 8);
    }
    if (!d.device->writeRequest(kRequestSensorWindow, 0, 0, b, sizeof b))
        return LIVESCAN_ERROR_DEVICE_ACCESS;
    {
        vz::LockGuard guard(d.frameWorkLock);
        if (!ensure(d.correctionBuffer, static_cast<std::size_t>(ww) * wh))
            return LIVESCAN_ERROR_MEMORY;
    }
    d.outputWidth = outW;
    d.outputHeight = outH;
    d.engineWidth = ww;
    d.engineHeight = wh;
    return LIVESCAN_SUCCESS;
}

void loadStoredShading() {
    Driver& d = driver();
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
    Driver& d = driver();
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
        d.currentChannel = ch;
        d.capturing = true;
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
    auto engine = std::make_shared<CaptureEngine>(device, *bulkIn, d.engineWidth, d.engineHeight, kEngineTimeoutMs);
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
    d.currentChannel = ch;
    d.capturing = true;
    return LIVESCAN_SUCCESS;
}

int endCapture(int ch) {
    Driver& d = driver();
    if (!d.open || !d.device)
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    if (ch != d.currentChannel)
        return LIVESCAN_ERROR_NO_AUTHORIZATION;
    d.capturing = false;
    return LIVESCAN_SUCCESS;
}

int grabFrame(int ch, std::uint8_t* target, std::size_t capacity, FrameReader reader) {
    Driver& d = driver();
    if (int rc = beginCapture(ch); rc != LIVESCAN_SUCCESS)
        return rc;
    auto engine = d.currentEngine();
    const int width = d.engineWidth, height = d.engineHeight;
    bool got = false;
    for (int i = 0; i < kFrameWaits && !got; ++i) {
        if (!engine || d.currentEngine() != engine)
            return LIVESCAN_ERROR_NOT_INITIALIZED;
        vz::Event& ready = reader == FrameReader::Host ? engine->frameReadyA() : engine->frameReadyB();
        if (!ready.wait(kFrameWait)) {
            probeDevice();
            continue;
        }
        if (!target || capacity < static_cast<std::size_t>(width) * height)
            return LIVESCAN_ERROR_MEMORY;
        got = engine->copyFrame(target, capacity, width, height);
    }
    if (!got) {
        endCapture(ch);
        return LIVESCAN_ERROR_DEVICE_ACCESS;
    }
    fixFrame(target, width, height, engine->hardwareType);
    endCapture(ch);
    autoAdjustAfterFrame(target, width, height);
    return LIVESCAN_SUCCESS;
}

int grabOutputFrame(int ch, std::uint8_t* target, std::size_t capacity) {
    Driver& d = driver();
    vz::LockGuard guard(d.frameWorkLock);
    const int outW = d.outputWidth, outH = d.outputHeight;
    if (!target || capacity < static_cast<std::size_t>(outW) * outH)
        return LIVESCAN_ERROR_MEMORY;
    int rc;
    if (d.calibrationLoaded && d.distortion && outW == kOutputSide && outH == kOutputSide) {
        rc = grabFrame(ch, d.correctionBuffer.data(), d.correctionBuffer.size(), FrameReader::Host);
        if (rc == LIVESCAN_SUCCESS)
            d.distortion->apply(d.correctionBuffer.data(), target);
    } else {
        rc = grabFrame(ch, target, capacity, FrameReader::Host);
    }
    if (rc == LIVESCAN_SUCCESS && outW == kOutputSide && outH == kOutputSide)
        d.post.run(target, outW, outH, d.algorithm != 0, d.captureWindow);
    return rc;
}

int grabWindowFrame(int ch, std::uint8_t* target, std::size_t capacity, bool autoPlace) {
    Driver& d = driver();
    vz::LockGuard guard(d.frameWorkLock);
    const Rect window = d.captureWindow;
    if (!target || capacity < static_cast<std::size_t>(window.width) * window.height)
        return LIVESCAN_ERROR_MEMORY;
    int rc = grabOutputFrame(ch, d.rawFrame.data(), d.rawFrame.size());
    if (rc != LIVESCAN_SUCCESS)
        return rc;
    const int outW = d.outputWidth, outH = d.outputHeight;
    int x = window.x, y = window.y;
    int result = LIVESCAN_SUCCESS;
    if (autoPlace && (window.width < outW || window.height < outH)) {
        PixelBox box;
        fingerBoxPixels(outW, d.rawFrame.data(), outH, &box);
        if (!box.empty()) {
            x = (box.left + box.right) / 2 - window.width / 2;
            y = (box.top + box.bottom) / 2 - 8 - window.height / 2;
            x = std::clamp(x, 0, std::max(0, outW - window.width));
            y = std::clamp(y, 0, std::max(0, outH - window.height));
            result = 2;
        } else {
            result = 3;
        }
    }
    cutWindow(d.rawFrame.data(), outW, outH, x, y, window.width, window.height, target);
    return result;
}

} // namespace scancore

using namespace scancore;

extern "C" {

VZ_EXPORT int VZ_CALL LIVESCAN_BeginCapture(int ch) { return record(beginCapture(ch)); }

VZ_EXPORT int VZ_CALL LIVESCAN_EndCapture(int ch) { return record(endCapture(ch)); }

// Delivers exactly the capture window: width x height bytes.
VZ_EXPORT int VZ_CALL LIVESCAN_GetFPRawData(int ch, unsigned char* image) {
    Driver& d = driver();
    if (!d.open)
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (!image)
        return fail(LIVESCAN_ERROR_PARAMETER);
    vz::LockGuard guard(d.frameWorkLock);
    if (!ensure(d.rawFrame, kRawFrameBytes))
        return fail(LIVESCAN_ERROR_MEMORY);
    int rc = grabOutputFrame(ch, d.rawFrame.data(), d.rawFrame.size());
    if (rc != LIVESCAN_SUCCESS)
        return record(rc);
    const Rect w = d.captureWindow;
    cutWindow(d.rawFrame.data(), d.outputWidth, d.outputHeight, w.x, w.y, w.width, w.height, image);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetFPBmpDataEx(int ch, unsigned char* bitmap, int width, int height) {
    Driver& d = driver();
    const Rect window = d.captureWindow;
    // Rows are padded to 4 bytes; a width that needs padding would not fit the
    // width x height + 1078 bytes the caller provides.
    if (width < 256 || height < 256 || width > window.width || height > window.height || width % 4 != 0 ||
        !bitmap)
        return fail(LIVESCAN_ERROR_PARAMETER);
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    std::vector<std::uint8_t> frame;
    if (!ensure(frame, kWindowBufferBytes))
        return fail(LIVESCAN_ERROR_MEMORY);
    vz::LockGuard guard(d.frameWorkLock);
    int rc = grabOutputFrame(ch, frame.data(), frame.size());
    if (rc < 0)
        return fail(rc);
    const int outW = d.outputWidth, outH = d.outputHeight;
    int x, y, result;
    if (width == 256 && height == 360) {
        x = window.x;
        y = window.y;
        result = LIVESCAN_SUCCESS;
    } else {
        PixelBox box;
        fingerBoxPixels(outW, frame.data(), outH, &box);
        if (!box.empty()) {
            x = (box.left + box.right) / 2 - width / 2;
            y = (box.top + box.bottom) / 2 - height / 2;
            result = 2;
        } else {
            x = (outW - width) / 2;
            y = outH - height > 64 ? 576 - height : 0;
            result = 3;
        }
    }
    x = std::clamp(x, 0, std::max(0, outW - width));
    y = std::clamp(y, 0, std::max(0, outH - height));
    std::vector<std::uint8_t> cut(static_cast<std::size_t>(width) * height);
    cutWindow(frame.data(), outW, outH, x, y, width, height, cut.data());
    writeFrameMark(cut.data());
    writeBitmap(bitmap, cut.data(), width, height);
    return result;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetFPBmpData(int ch, unsigned char* bitmap) {
    const Rect w = driver().captureWindow;
    int rc = (w.width < 400 && w.height < 400) ? LIVESCAN_GetFPBmpDataEx(ch, bitmap, w.width, w.height)
                                               : LIVESCAN_GetFPBmpDataEx(ch, bitmap, 400, 400);
    return rc > 0 ? LIVESCAN_SUCCESS : rc;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetFPRawDataEx(int ch, unsigned char* data, int x, int y, int width, int height) {
    Driver& d = driver();
    const int outW = d.outputWidth, outH = d.outputHeight;
    if (!data || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > outW || y + height > outH)
        return fail(LIVESCAN_ERROR_PARAMETER);
    vz::LockGuard guard(d.frameWorkLock);
    if (!ensure(d.rawExBuffer, std::max<std::size_t>(kCorrectedFrameBytes, static_cast<std::size_t>(outW) * outH)))
        return fail(LIVESCAN_ERROR_MEMORY);
    if (int rc = beginCapture(ch); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    const bool inner = x >= 50 && y >= 50 && x + width <= outW - 100 && y + height <= outH - 100 &&
                       x + width <= d.engineWidth && y + height <= d.engineHeight;
    int rc, stride;
    if (inner) {
        stride = d.engineWidth;
        rc = grabFrame(ch, d.rawExBuffer.data(), d.rawExBuffer.size(), FrameReader::Raw);
    } else {
        stride = outW;
        rc = grabOutputFrame(ch, d.rawExBuffer.data(), d.rawExBuffer.size());
    }
    endCapture(ch);
    if (rc != LIVESCAN_SUCCESS)
        return fail(rc);
    for (int row = 0; row < height; ++row)
        std::memcpy(data + static_cast<std::size_t>(row) * width,
                    d.rawExBuffer.data() + static_cast<std::size_t>(y + row) * stride + x, width);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetCaptWindow(int ch, int x, int y, int width, int height) {
    Driver& d = driver();
    if (width < 240 || width > 640 || height < 240 || height > 640 || x < 0 || y < 0 || x + width > 640 ||
        y + height > 640 || width % 4 != 0)
        return fail(LIVESCAN_ERROR_PARAMETER);
    vz::LockGuard guard(d.frameWorkLock);
    if (!ensure(d.windowBuffer, kWindowBufferBytes))
        return fail(LIVESCAN_ERROR_MEMORY);
    d.captureWindow = Rect{x, y, width, height};
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetCaptWindow(int ch, int* x, int* y, int* width, int* height) {
    const Rect w = driver().captureWindow;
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
    return LIVESCAN_GetCaptWindow(driver().currentChannel, nullptr, nullptr, width, height);
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetDefaultImageCapture(int ch) {
    return LIVESCAN_SetCaptWindow(ch, 120, 200, 400, 400);
}

VZ_EXPORT int VZ_CALL LIVESCAN_SetCaptureQuality(int quality) {
    Driver& d = driver();
    if (!d.open)
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (quality < 1)
        return fail(LIVESCAN_ERROR_PARAMETER);
    d.qualityThreshold = std::min(quality, 99);
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_CancelAutoCapture(int ch) {
    Driver& d = driver();
    if (!d.open)
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    d.cancelAuto = true;
    return LIVESCAN_SUCCESS;
}

VZ_EXPORT int VZ_CALL LIVESCAN_CancelAutoGetFPBmpData(int ch) { return LIVESCAN_CancelAutoCapture(ch); }

} // extern "C"
