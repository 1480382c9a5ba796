// rollcam's MOSAIC_* exports over its one process-wide roll. No locks: a host
// drives it from one thread at a time.
#include "mosaic.h"

#include "mosaic/common/error_texts.h"
#include "mosaic/common/frame_checks.h"
#include "mosaic/rollcam/finger_presence.h"
#include "mosaic/rollcam/roll_engine.h"

#include <cstring>

namespace {

struct RollcamState {
    bool initialised = false;
    bool started = false;
    int rollMode = 1;
    vz::rollcam::RollEngine engine;
};

RollcamState& state()
{
    static RollcamState s;
    return s;
}

constexpr const char kDescription[] = "活体指纹图像拼接动态库, 公安部GA/T 626.2-2010 标准";

bool capturing() { return state().initialised && state().started; }

} // namespace

extern "C" {

VZ_EXPORT int VZ_CALL MOSAIC_Init(void)
{
    state().initialised = true;
    return MOSAIC_ERROR_SUCCESS;
}

VZ_EXPORT int VZ_CALL MOSAIC_Close(void)
{
    RollcamState& s = state();
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    s.engine.reset();
    s.started = false;
    s.initialised = false;
    return MOSAIC_ERROR_SUCCESS;
}

static int supportedWhenInitialised(int answer)
{
    return state().initialised ? answer : MOSAIC_ERROR_NOT_INIT;
}

VZ_EXPORT int VZ_CALL MOSAIC_IsSupportIdentifyFinger(void) { return supportedWhenInitialised(1); }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportImageQuality(void) { return supportedWhenInitialised(1); }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportFingerQuality(void) { return supportedWhenInitialised(0); }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportImageEnhance(void) { return supportedWhenInitialised(0); }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportRollCap(void) { return supportedWhenInitialised(3); }

VZ_EXPORT int VZ_CALL MOSAIC_SetRollMode(int mode)
{
    RollcamState& s = state();
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    if (mode < MOSAIC_ROLL_MODE_MIN || mode > MOSAIC_ROLL_MODE_MAX)
        return MOSAIC_ERROR_PARAM;
    const int previous = s.rollMode;
    s.rollMode = mode;
    return previous;
}

VZ_EXPORT int VZ_CALL MOSAIC_Start(unsigned char* outImage, int width, int height)
{
    RollcamState& s = state();
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    // A refused start ends any roll that was running: its planes may be gone.
    s.started = false;
    if (!vz::mosaic::validImage(outImage, width, height))
        return MOSAIC_ERROR_PARAM;
    if (!s.engine.prepare(width, height))
        return MOSAIC_ERROR_MEMORY;
    s.engine.begin(outImage);
    s.started = true;
    return MOSAIC_ERROR_SUCCESS;
}

VZ_EXPORT int VZ_CALL MOSAIC_DoMosaic(unsigned char* frame, int width, int height)
{
    RollcamState& s = state();
    if (!capturing())
        return MOSAIC_ERROR_NOT_INIT;
    if (!frame || width != s.engine.width() || height != s.engine.height())
        return MOSAIC_ERROR_PARAM;
    return s.engine.stitch(frame);
}

VZ_EXPORT int VZ_CALL MOSAIC_Stop(void)
{
    RollcamState& s = state();
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    s.engine.reset();
    s.started = false;
    return MOSAIC_ERROR_SUCCESS;
}

VZ_EXPORT int VZ_CALL MOSAIC_ImageQuality(unsigned char* image, int width, int height)
{
    RollcamState& s = state();
    if (!capturing())
        return MOSAIC_ERROR_NOT_INIT;
    // The rating reads the roll's finger area: the image must have the roll's geometry.
    if (!image || width != s.engine.width() || height != s.engine.height())
        return MOSAIC_ERROR_PARAM;
    return s.engine.rater().rate(image, s.engine.accumulatedMask());
}

VZ_EXPORT int VZ_CALL MOSAIC_FingerQuality(unsigned char*, int, int)
{
    return capturing() ? MOSAIC_ERROR_NOT_IMPLEMENTED : MOSAIC_ERROR_NOT_INIT;
}

VZ_EXPORT int VZ_CALL MOSAIC_ImageEnhance(unsigned char*, int, int, unsigned char*)
{
    return capturing() ? MOSAIC_ERROR_NOT_IMPLEMENTED : MOSAIC_ERROR_NOT_INIT;
}

VZ_EXPORT int VZ_CALL MOSAIC_IsFinger(unsigned char* frame, int width, int height)
{
    if (!state().initialised)
        return MOSAIC_ERROR_NOT_INIT;
    if (!vz::mosaic::validImage(frame, width, height))
        return MOSAIC_ERROR_PARAM;
    return vz::rollcam::isFingerPresent(frame, width, height);
}

VZ_EXPORT int VZ_CALL MOSAIC_GetErrorInfo(int code, char* text)
{
    return vz::mosaic::rollcamErrorText(code, text);
}

VZ_EXPORT int VZ_CALL MOSAIC_GetVersion(void) { return MOSAIC_INTERFACE_VERSION; }

VZ_EXPORT int VZ_CALL MOSAIC_GetDesc(char* text)
{
    if (!text)
        return MOSAIC_ERROR_PARAM;
    std::strncpy(text, kDescription, MOSAIC_DESC_SIZE);
    return MOSAIC_ERROR_SUCCESS;
}

} // extern "C"
