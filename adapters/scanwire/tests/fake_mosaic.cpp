// A mosaic relay with scripted results that counts its calls.
#include "mosaic.h"

#include <atomic>

extern "C" {

// Set by the test: what IsFinger and DoMosaic answer.
VZ_EXPORT std::atomic<int> fakeIsFingerResult{0};
VZ_EXPORT std::atomic<int> fakeDoMosaicResult{1};
// Calls so far.
VZ_EXPORT std::atomic<int> fakeInitCalls{0}, fakeStartCalls{0}, fakeDoMosaicCalls{0}, fakeStopCalls{0},
    fakeCloseCalls{0}, fakeSetRollModeCalls{0};

VZ_EXPORT int VZ_CALL MOSAIC_Init(void) { return ++fakeInitCalls, 1; }
VZ_EXPORT int VZ_CALL MOSAIC_Close(void) { return ++fakeCloseCalls, 1; }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportIdentifyFinger(void) { return 1; }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportImageQuality(void) { return 1; }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportFingerQuality(void) { return 0; }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportImageEnhance(void) { return 0; }
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportRollCap(void) { return 1; }
VZ_EXPORT int VZ_CALL MOSAIC_SetRollMode(int mode) { return ++fakeSetRollModeCalls, mode >= 0 && mode <= 3 ? 0 : -1; }
VZ_EXPORT int VZ_CALL MOSAIC_Start(unsigned char*, int, int) { return ++fakeStartCalls, 1; }
VZ_EXPORT int VZ_CALL MOSAIC_DoMosaic(unsigned char*, int, int) { return ++fakeDoMosaicCalls, fakeDoMosaicResult.load(); }
VZ_EXPORT int VZ_CALL MOSAIC_Stop(void) { return ++fakeStopCalls, 1; }
VZ_EXPORT int VZ_CALL MOSAIC_ImageQuality(unsigned char*, int, int) { return 80; }
VZ_EXPORT int VZ_CALL MOSAIC_FingerQuality(unsigned char*, int, int) { return -3; }
VZ_EXPORT int VZ_CALL MOSAIC_ImageEnhance(unsigned char*, int, int, unsigned char*) { return -3; }
VZ_EXPORT int VZ_CALL MOSAIC_IsFinger(unsigned char*, int, int) { return fakeIsFingerResult.load(); }
VZ_EXPORT int VZ_CALL MOSAIC_GetErrorInfo(int, char*) { return -6; }
VZ_EXPORT int VZ_CALL MOSAIC_GetVersion(void) { return MOSAIC_INTERFACE_VERSION; }
VZ_EXPORT int VZ_CALL MOSAIC_GetDesc(char*) { return 1; }

} // extern "C"
