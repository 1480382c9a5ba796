#include "scancore/driver/frame_pipeline.h"

#include "scancore/driver/attributes.h"
#include "scancore/driver/bitmap_image.h"
#include "scancore/driver/capture.h"
#include "scancore/imaging/finger_quality.h"

#include <algorithm>
#include <cstring>

namespace scancore {
namespace {

constexpr int kFrameWaits = 16;
constexpr auto kFrameWait = std::chrono::milliseconds(500);
// The capture window of the preview and automatic capture sits this many rows above the
// finger's centre.
constexpr int kWindowLiftRows = 8;

void fixFrame(std::uint8_t* frame, int width, int height, int hardwareType) {
    DeviceSession& d = session();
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

} // namespace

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

bool fingerCentredOrigin(const std::uint8_t* frame, int frameWidth, int frameHeight, int width, int height,
                         int liftRows, int& x, int& y) {
    vz::Rect box;
    fingerBoxPixels(frameWidth, frame, frameHeight, &box);
    if (vz::halfopen::isEmpty(box))
        return false;
    x = std::clamp((box.left + box.right) / 2 - width / 2, 0, std::max(0, frameWidth - width));
    y = std::clamp((box.top + box.bottom) / 2 - liftRows - height / 2, 0, std::max(0, frameHeight - height));
    return true;
}

void markAndWriteBitmap(std::uint8_t* pixels, int width, int height, std::uint8_t* bitmap) {
    writeFrameMark(pixels);
    writeBitmap(bitmap, pixels, width, height);
}

int grabFrame(int ch, std::uint8_t* target, std::size_t capacity, FrameReader reader) {
    DeviceSession& d = session();
    if (int rc = beginCapture(ch); rc != LIVESCAN_SUCCESS)
        return rc;
    auto engine = d.currentEngine();
    const FrameSize size = d.engineSize;
    const int width = size.width, height = size.height;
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
    DeviceSession& d = session();
    vz::LockGuard guard(d.frameWorkLock);
    const FrameSize output = d.outputSize;
    const int outW = output.width, outH = output.height;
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
    DeviceSession& d = session();
    vz::LockGuard guard(d.frameWorkLock);
    const CaptureWindow window = d.captureWindow;
    if (!target || capacity < static_cast<std::size_t>(window.width) * window.height)
        return LIVESCAN_ERROR_MEMORY;
    int rc = grabOutputFrame(ch, d.rawFrame.data(), d.rawFrame.size());
    if (rc != LIVESCAN_SUCCESS)
        return rc;
    const FrameSize output = d.outputSize;
    const int outW = output.width, outH = output.height;
    int x = window.x, y = window.y;
    int result = LIVESCAN_SUCCESS;
    if (autoPlace && (window.width < outW || window.height < outH))
        result = fingerCentredOrigin(d.rawFrame.data(), outW, outH, window.width, window.height, kWindowLiftRows, x,
                                     y)
                     ? 2
                     : 3;
    cutWindow(d.rawFrame.data(), outW, outH, x, y, window.width, window.height, target);
    return result;
}

int deliverCaptureWindow(int ch, std::uint8_t* image) {
    DeviceSession& d = session();
    if (!d.isOpen())
        return LIVESCAN_ERROR_NOT_INITIALIZED;
    if (!image)
        return LIVESCAN_ERROR_PARAMETER;
    vz::LockGuard guard(d.frameWorkLock);
    if (!ensure(d.rawFrame, kRawFrameBytes))
        return LIVESCAN_ERROR_MEMORY;
    int rc = grabOutputFrame(ch, d.rawFrame.data(), d.rawFrame.size());
    if (rc != LIVESCAN_SUCCESS)
        return rc;
    const CaptureWindow w = d.captureWindow;
    const FrameSize output = d.outputSize;
    cutWindow(d.rawFrame.data(), output.width, output.height, w.x, w.y, w.width, w.height, image);
    return LIVESCAN_SUCCESS;
}

int deliverBitmap(int ch, std::uint8_t* bitmap, int width, int height) {
    DeviceSession& d = session();
    const CaptureWindow window = d.captureWindow;
    // Rows are padded to 4 bytes; a width that needs padding would not fit the
    // width x height + 1078 bytes the caller provides.
    if (width < 256 || height < 256 || width > window.width || height > window.height || width % 4 != 0 ||
        !bitmap)
        return LIVESCAN_ERROR_PARAMETER;
    if (int rc = channelCheck(ch); rc != LIVESCAN_SUCCESS)
        return rc;
    std::vector<std::uint8_t> frame;
    if (!ensure(frame, kWindowBufferBytes))
        return LIVESCAN_ERROR_MEMORY;
    vz::LockGuard guard(d.frameWorkLock);
    int rc = grabOutputFrame(ch, frame.data(), frame.size());
    if (rc < 0)
        return rc;
    const FrameSize output = d.outputSize;
    const int outW = output.width, outH = output.height;
    int x = window.x, y = window.y, result = LIVESCAN_SUCCESS;
    // The bitmap is centred on the finger itself, without the capture window's lift.
    if (width != 256 || height != 360) {
        result = 2;
        if (!fingerCentredOrigin(frame.data(), outW, outH, width, height, 0, x, y)) {
            x = (outW - width) / 2;
            y = outH - height > 64 ? 576 - height : 0;
            result = 3;
        }
    }
    x = std::clamp(x, 0, std::max(0, outW - width));
    y = std::clamp(y, 0, std::max(0, outH - height));
    std::vector<std::uint8_t> cut(static_cast<std::size_t>(width) * height);
    cutWindow(frame.data(), outW, outH, x, y, width, height, cut.data());
    markAndWriteBitmap(cut.data(), width, height, bitmap);
    return result;
}

int deliverRectangle(int ch, std::uint8_t* data, int x, int y, int width, int height) {
    DeviceSession& d = session();
    const FrameSize output = d.outputSize;
    const int outW = output.width, outH = output.height;
    if (!data || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > outW || y + height > outH)
        return LIVESCAN_ERROR_PARAMETER;
    vz::LockGuard guard(d.frameWorkLock);
    if (!ensure(d.rawExBuffer, std::max<std::size_t>(kCorrectedFrameBytes, static_cast<std::size_t>(outW) * outH)))
        return LIVESCAN_ERROR_MEMORY;
    if (int rc = beginCapture(ch); rc != LIVESCAN_SUCCESS)
        return rc;
    const FrameSize engine = d.engineSize;
    const bool inner = x >= 50 && y >= 50 && x + width <= outW - 100 && y + height <= outH - 100 &&
                       x + width <= engine.width && y + height <= engine.height;
    int rc, stride;
    if (inner) {
        stride = engine.width;
        rc = grabFrame(ch, d.rawExBuffer.data(), d.rawExBuffer.size(), FrameReader::Raw);
    } else {
        stride = outW;
        rc = grabOutputFrame(ch, d.rawExBuffer.data(), d.rawExBuffer.size());
    }
    endCapture(ch);
    if (rc != LIVESCAN_SUCCESS)
        return rc;
    for (int row = 0; row < height; ++row)
        std::memcpy(data + static_cast<std::size_t>(row) * width,
                    d.rawExBuffer.data() + static_cast<std::size_t>(y + row) * stride + x, width);
    return LIVESCAN_SUCCESS;
}

} // namespace scancore
