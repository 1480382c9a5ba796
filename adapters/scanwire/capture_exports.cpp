// The capture exports: the newest frame, bitmap files, callbacks, the display and rolled
// capture.
#include "adapters/scanwire/bitmap_file.h"
#include "adapters/scanwire/connection.h"
#include "adapters/scanwire/frame_region.h"
#include "adapters/scanwire/target_binding.h"

#include <chrono>
#include <cstring>

using namespace scanwire;

namespace {

constexpr auto kFrameWait = std::chrono::milliseconds(1000);

int bitsPerPixel(int pixelFormat) {
    switch (pixelFormat) {
    case 2: return 16;
    case 3: return 24;
    default: return 8;
    }
}

} // namespace

extern "C" {

VZ_EXPORT int VZ_CALL Fp_GetImage(const ScanwireRect* rect, unsigned char* buffer) {
    Connection& c = connection();
    if (!c.open.load())
        return fail(SCANWIRE_ERROR_NOT_OPENED);
    if (!buffer || (rect && !validRegion(*rect)))
        return fail(SCANWIRE_ERROR_PARAMETER);
    const ScanwireDeviceRecord record = c.record;
    const bool got = c.handoff.take(kFrameWait, [&](const std::uint8_t* frame, int width, int height) {
        if (!rect)
            std::memcpy(buffer, frame, static_cast<std::size_t>(width) * height);
        else
            copyRegion(frame, width, height, record.kind, record.width, record.height, *rect, buffer);
    });
    return succeed(got ? 1 : 0);
}

VZ_EXPORT int VZ_CALL Fp_SaveImage(int format, int width, int height, const unsigned char* pixels,
                                   const char* fileName) {
    if (format != SCANWIRE_IMAGE_FORMAT_BITMAP)
        return succeed(0);
    if (!pixels || !fileName || width <= 0 || height <= 0)
        return fail(SCANWIRE_ERROR_PARAMETER);
    const int bits = bitsPerPixel(connection().record.pixelFormat);
    if (bits == 16)
        return succeed(0);
    const auto file = bitmapFile(pixels, width, height, bits);
    if (file.empty())
        return fail(SCANWIRE_ERROR_PARAMETER);
    return succeed(writeWholeFile(fileName, file) ? 1 : 0);
}

VZ_EXPORT int VZ_CALL Fp_SetCallback(Fp_FrameCallback callback) {
    connection().frameCallback.store(callback);
    return 1;
}

VZ_EXPORT int VZ_CALL Fp_SetDrawImageCallback(Fp_DrawCallback callback) {
    Connection& c = connection();
    if (!c.display)
        return fail(SCANWIRE_ERROR_DISPLAY);
    c.display->setDrawCallback(callback);
    return succeed();
}

VZ_EXPORT int VZ_CALL Fp_SetWindow(VzWindowId window, const ScanwireRect* rect) {
    Connection& c = connection();
    if (!c.display)
        return fail(SCANWIRE_ERROR_DISPLAY);
    if (!c.display->setWindow(window, rect))
        return fail(SCANWIRE_ERROR_FAILURE);
    return succeed();
}

VZ_EXPORT int VZ_CALL Fp_ChangePalette(const unsigned char* entries, int count) {
    Connection& c = connection();
    if (!c.display)
        return fail(SCANWIRE_ERROR_DISPLAY);
    if (!entries || count < 1 || count > 256)
        return fail(SCANWIRE_ERROR_PARAMETER);
    c.display->changePalette(entries, count);
    return succeed();
}

VZ_EXPORT int VZ_CALL Fp_SetRollMode(int mode) {
    Connection& c = connection();
    const MosaicTable& m = mosaic();
    if (!c.open.load() || !m.SetRollMode)
        return fail(SCANWIRE_ERROR_FAILURE, -1);
    if (mode == SCANWIRE_ROLL_QUERY)
        return succeed(c.rollMode.load());
    if (mode == SCANWIRE_ROLL_OFF) {
        vz::LockGuard guard(c.mosaicLock);
        c.rollMode.store(SCANWIRE_ROLL_OFF);
        if (m.Close)
            m.Close();
        c.mosaicOpen = false;
        return succeed(0);
    }
    if (mode < MOSAIC_ROLL_MODE_MIN || mode > MOSAIC_ROLL_MODE_MAX)
        return fail(SCANWIRE_ERROR_PARAMETER, SCANWIRE_ERROR_PARAMETER);
    vz::LockGuard guard(c.mosaicLock);
    // The mosaic library is initialised once, not again for every change of mode.
    if (!c.mosaicOpen) {
        if (!m.Init)
            return fail(SCANWIRE_ERROR_FAILURE, -1);
        c.mosaicOpen = m.Init() == MOSAIC_ERROR_SUCCESS;
    }
    if (m.SetRollMode(mode) < 0)
        return fail(SCANWIRE_ERROR_FAILURE, -1);
    c.rollMode.store(mode);
    c.handoff.requestBlank();
    return succeed(0);
}

} // extern "C"
