// A scancore that lacks ZEVA_GetProductInfo, one of the names scanwire requires, and
// counts what is called.
#include "livescan.h"

extern "C" {

VZ_EXPORT int fakeScancoreCalls = 0;

#define FAKE_ENTRY(name, ...)                       \
    VZ_EXPORT int VZ_CALL name(__VA_ARGS__) {       \
        ++fakeScancoreCalls;                        \
        return 1;                                   \
    }

FAKE_ENTRY(LIVESCAN_Init, void)
FAKE_ENTRY(LIVESCAN_Close, void)
FAKE_ENTRY(LIVESCAN_GetChannelCount, void)
FAKE_ENTRY(LIVESCAN_SetContrast, int, int)
FAKE_ENTRY(LIVESCAN_GetBright, int, int*)
FAKE_ENTRY(LIVESCAN_SetBright, int, int)
FAKE_ENTRY(LIVESCAN_GetContrast, int, int*)
FAKE_ENTRY(LIVESCAN_GetMaxImageSize, int, int*, int*)
FAKE_ENTRY(LIVESCAN_GetCaptWindow, int, int*, int*, int*, int*)
FAKE_ENTRY(LIVESCAN_Setup, void)
FAKE_ENTRY(LIVESCAN_GetErrorInfo, int, char*)
FAKE_ENTRY(LIVESCAN_BeginCapture, int)
FAKE_ENTRY(LIVESCAN_GetFPRawData, int, unsigned char*)
FAKE_ENTRY(LIVESCAN_EndCapture, int)
FAKE_ENTRY(LIVESCAN_IsSupportCaptWindow, int)
FAKE_ENTRY(LIVESCAN_IsSupportSetup, void)
FAKE_ENTRY(LIVESCAN_GetVersion, void)
FAKE_ENTRY(LIVESCAN_GetDesc, char*)

} // extern "C"
