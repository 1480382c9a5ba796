// rollmix's exports. The engine is chosen once, when the library is loaded: the
// outside engine when it is installed and accepted, else the own block engine.
#include "mosaic.h"

#include "mosaic/common/error_texts.h"
#include "mosaic/common/frame_checks.h"
#include "mosaic/rollmix/block_engine.h"
#include "mosaic/rollmix/engine_binding.h"
#include "mosaic/rollmix/rollmix_extras.h"
#include "mosaic/rollmix/shared_view.h"
#include "platform/language.h"
#include "platform/sync.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace vz::rollmix;
using vz::mosaic::inRange;

namespace {

constexpr std::uint32_t kOwnRoutineSet = 0x4F4D5852u; // what word 0 of the shared record names for ours
constexpr int kWidestFrame = 1280, kHighestFrame = 1024;

struct RollmixState {
    EngineBinding outside;
    // Created once for the life of the process: Close, Init and process detach
    // may all take it without it ever being deleted or replaced under a caller.
    vz::Lock lock;
    bool initialised = false;
    int rollMode = 3;
    int lastResult = 1;
    void* adjust = nullptr;
    BlockEngine engine;
    StitchRoutines routines;
    SharedView view;
    SharedReadBack readBack;
    std::vector<unsigned char> fingerMap, fingerWork; // IsFinger's maps, kept between calls
};

RollmixState& mix()
{
    static RollmixState* s = new RollmixState; // never destroyed: detach still uses it
    return *s;
}

bool outside() { return mix().outside.bound(); }
const MosaicTable& engine() { return mix().outside.table(); }

int succeed(int result = MOSAIC_ERROR_SUCCESS)
{
    mix().lastResult = 1;
    return result;
}

bool bindStitchRoutines()
{
    RollmixState& s = mix();
    s.view.open();
    const std::uint32_t named = s.view.routineSet();
    if (!s.routines.complete() || (named != 0 && named != kOwnRoutineSet)) {
        s.routines = ownStitchRoutines();
        s.view.clearReadBackWord();
    }
    return s.routines.complete();
}

void readBackView() { mix().readBack = mix().view.readBack(); }

int closeOwnEngine()
{
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    readBackView();
    s.view.release();
    s.engine.release();
    s.fingerMap.clear();
    s.fingerWork.clear();
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    s.initialised = false;
    return succeed();
}

bool readableFrame(const unsigned char* image, int width, int height, int minWidth, int minHeight)
{
    return image && inRange(width, minWidth, kWidestFrame) && inRange(height, minHeight, kHighestFrame);
}

__attribute__((constructor)) void attachProcess()
{
    static const char anchor = 0;
    mix().outside.bind(&anchor);
}

__attribute__((destructor)) void detachProcess()
{
    if (outside())
        mix().outside.unbind();
    else
        closeOwnEngine();
}

} // namespace

extern "C" {

VZ_EXPORT uint32_t RollEngineStamp = 0;

VZ_EXPORT int VZ_CALL MOSAIC_Init(void)
{
    if (outside())
        return engine().Init();
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.engine.allocateMaps()) {
        closeOwnEngine();
        return MOSAIC_ERROR_MEMORY;
    }
    bindStitchRoutines();
    s.initialised = true;
    return succeed();
}

VZ_EXPORT int VZ_CALL MOSAIC_Close(void)
{
    if (outside())
        return engine().Close();
    return closeOwnEngine();
}

// One body for the five support questions: every state, never forwarded.
static int supported() { return 1; }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportIdentifyFinger(void) { return supported(); }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportImageQuality(void) { return supported(); }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportFingerQuality(void) { return supported(); }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportImageEnhance(void) { return supported(); }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportRollCap(void) { return supported(); }

VZ_EXPORT int VZ_CALL MOSAIC_SetRollMode(int mode)
{
    if (outside())
        return engine().SetRollMode(mode);
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    if (!inRange(mode, MOSAIC_ROLL_MODE_MIN, MOSAIC_ROLL_MODE_MAX)) {
        s.lastResult = MOSAIC_ERROR_PARAM;
        return MOSAIC_ERROR_PARAM;
    }
    const int previous = s.rollMode;
    s.rollMode = mode;
    return succeed(previous);
}

VZ_EXPORT int VZ_CALL MOSAIC_Start(unsigned char* outImage, int width, int height)
{
    if (outside())
        return engine().Start(outImage, width, height);
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    if (!readableFrame(outImage, width, height, 64, 64))
        return MOSAIC_ERROR_PARAM;
    if (s.view.isOpen() && !bindStitchRoutines())
        return MOSAIC_ERROR_NO_ROUTINES;
    if (!s.engine.begin(outImage, width, height))
        return MOSAIC_ERROR_MEMORY;
    return succeed();
}

VZ_EXPORT int VZ_CALL MOSAIC_DoMosaic(unsigned char* frame, int width, int height)
{
    if (outside())
        return engine().DoMosaic(frame, width, height);
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    if (!s.engine.started())
        return MOSAIC_ERROR_NO_AUTHORIZATION;
    if (!frame || width != s.engine.width() || height != s.engine.height())
        return MOSAIC_ERROR_PARAM;
    if (!bindStitchRoutines())
        return MOSAIC_ERROR_NO_ROUTINES;
    return succeed(s.engine.stitch(frame, s.routines));
}

VZ_EXPORT int VZ_CALL MOSAIC_Stop(void)
{
    if (outside())
        return engine().Stop();
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    s.engine.end();
    readBackView();
    s.engine.clearBestScore();
    return succeed();
}

VZ_EXPORT int VZ_CALL MOSAIC_ImageQuality(unsigned char* image, int width, int height)
{
    if (outside())
        return engine().ImageQuality(image, width, height);
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    if (!readableFrame(image, width, height, 240, 240))
        return MOSAIC_ERROR_PARAM;
    if (!bindStitchRoutines())
        return MOSAIC_ERROR_NO_ROUTINES;
    return succeed(imageQuality(image, width, height, s.routines));
}

VZ_EXPORT int VZ_CALL MOSAIC_FingerQuality(unsigned char* image, int width, int height)
{
    if (outside())
        return engine().FingerQuality(image, width, height);
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    // The block analysis needs frames of the size the other calls take.
    if (!readableFrame(image, width, height, 64, 64))
        return MOSAIC_ERROR_PARAM;
    if (!bindStitchRoutines())
        return MOSAIC_ERROR_NO_ROUTINES;
    return succeed(fingerQuality(image, width, height, s.routines, s.engine.currentMap(),
                                 s.engine.workMap()));
}

VZ_EXPORT int VZ_CALL MOSAIC_ImageEnhance(unsigned char* in, int width, int height, unsigned char* out)
{
    if (outside())
        return engine().ImageEnhance(in, width, height, out);
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    if (!readableFrame(in, width, height, 240, 240) || !out)
        return MOSAIC_ERROR_PARAM;
    if (!bindStitchRoutines())
        return MOSAIC_ERROR_NO_ROUTINES;
    enhanceImage(in, width, height, out);
    return succeed();
}

VZ_EXPORT int VZ_CALL MOSAIC_IsFinger(unsigned char* frame, int width, int height)
{
    if (outside())
        return engine().IsFinger(frame, width, height);
    RollmixState& s = mix();
    vz::LockGuard guard(s.lock);
    if (!s.initialised)
        return MOSAIC_ERROR_NOT_INIT;
    if (!readableFrame(frame, width, height, 256, 360))
        return MOSAIC_ERROR_PARAM;
    if (!bindStitchRoutines())
        return MOSAIC_ERROR_NO_ROUTINES;
    const std::size_t blocks = static_cast<std::size_t>(width / kBlock) * (height / kBlock);
    try {
        if (s.fingerMap.size() != blocks) {
            s.fingerMap.assign(blocks, 0);
            s.fingerWork.assign(blocks, 0);
        }
    } catch (const std::bad_alloc&) {
        s.fingerMap.clear();
        s.fingerWork.clear();
        return MOSAIC_ERROR_MEMORY;
    }
    const int fingerBlocks =
        analyseFrameBlocks(frame, width, height, s.routines, s.fingerMap.data(), s.fingerWork.data());
    return succeed(fingerBlocks > 0 ? 1 : 0);
}

VZ_EXPORT int VZ_CALL MOSAIC_GetErrorInfo(int code, char* text)
{
    if (outside())
        return engine().GetErrorInfo(code, text);
    return vz::mosaic::rollmixErrorText(code, text, vz::systemLanguageIsChinesePrc());
}

VZ_EXPORT int VZ_CALL MOSAIC_GetVersion(void)
{
    if (outside())
        return engine().GetVersion();
    return MOSAIC_INTERFACE_VERSION;
}

VZ_EXPORT int VZ_CALL MOSAIC_GetDesc(char* text)
{
    if (outside())
        return engine().GetDesc(text);
    static const char chinese[] = "滚动指纹图像拼接接口, 公安部GA/T 626.2-2010 标准";
    static const char english[] =
        "API for image mosaicing of roll fingerprint scanner, GA/T 626.2-2010";
    if (text) {
        const char* desc = vz::systemLanguageIsChinesePrc() ? chinese : english;
        std::strncpy(text, desc, MOSAIC_DESC_SIZE - 1);
        text[MOSAIC_DESC_SIZE - 1] = '\0';
    }
    return succeed();
}

VZ_EXPORT void* VZ_CALL SetAdjust(void* adjust)
{
    mix().adjust = adjust;
    return adjust;
}

VZ_EXPORT int VZ_CALL GetEngineModulePath(char* path, int size, int* state)
{
    static const char anchor = 0;
    std::string file;
    int found = 0;
    if (outside()) {
        file = mix().outside.path().string();
        found = 1;
    } else {
        file = findEngineFile(&anchor).string();
        found = file.empty() ? 0 : 2;
    }
    if (state)
        *state = found;
    if (!found)
        return 0;
    if (path && size > 0) {
        const std::size_t n = std::min(file.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(path, file.data(), n);
        path[n] = '\0';
    }
    return static_cast<int>(file.size());
}

} // extern "C"
