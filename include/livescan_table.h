/* The program's live-scan function table: the 22 LIVESCAN_* entry points resolved by name
   from the live-scan relay, in the order they are resolved. Plain C. */
#ifndef LIVESCAN_TABLE_H
#define LIVESCAN_TABLE_H

#include "livescan.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (VZ_CALL *LIVESCAN_InitFn)(void);
typedef int (VZ_CALL *LIVESCAN_CloseFn)(void);
typedef int (VZ_CALL *LIVESCAN_GetChannelCountFn)(void);
typedef int (VZ_CALL *LIVESCAN_SetContrastFn)(int ch, int contrast);
typedef int (VZ_CALL *LIVESCAN_GetBrightFn)(int ch, int* bright);
typedef int (VZ_CALL *LIVESCAN_SetBrightFn)(int ch, int bright);
typedef int (VZ_CALL *LIVESCAN_GetContrastFn)(int ch, int* contrast);
typedef int (VZ_CALL *LIVESCAN_GetMaxImageSizeFn)(int ch, int* width, int* height);
typedef int (VZ_CALL *LIVESCAN_GetCaptWindowFn)(int ch, int* x, int* y, int* width, int* height);
typedef int (VZ_CALL *LIVESCAN_SetCaptWindowFn)(int ch, int x, int y, int width, int height);
typedef int (VZ_CALL *LIVESCAN_SetupFn)(void);
typedef int (VZ_CALL *LIVESCAN_GetErrorInfoFn)(int code, char* text);
typedef int (VZ_CALL *LIVESCAN_BeginCaptureFn)(int ch);
typedef int (VZ_CALL *LIVESCAN_GetFPRawDataFn)(int ch, unsigned char* image);
typedef int (VZ_CALL *LIVESCAN_EndCaptureFn)(int ch);
typedef int (VZ_CALL *LIVESCAN_IsSupportCaptWindowFn)(int ch);
typedef int (VZ_CALL *LIVESCAN_IsSupportSetupFn)(void);
typedef int (VZ_CALL *LIVESCAN_GetVersionFn)(void);
typedef int (VZ_CALL *LIVESCAN_GetDescFn)(char* text);
typedef int (VZ_CALL *LIVESCAN_SetBeginVideoFn)(LIVESCAN_BeginVideoProc callback);
typedef int (VZ_CALL *LIVESCAN_SetEndVideoFn)(LIVESCAN_EndVideoProc callback);
typedef int (VZ_CALL *LIVESCAN_SetVideoWindowFn)(VzWindowId window);

#define LIVESCAN_TABLE_ENTRY_COUNT 22

/* Entries not required by the binding: SetCaptWindow, SetBeginVideo, SetEndVideo. */
typedef struct LiveScanTable {
    LIVESCAN_InitFn Init;
    LIVESCAN_CloseFn Close;
    LIVESCAN_GetChannelCountFn GetChannelCount;
    LIVESCAN_SetContrastFn SetContrast;
    LIVESCAN_GetBrightFn GetBright;
    LIVESCAN_SetBrightFn SetBright;
    LIVESCAN_GetContrastFn GetContrast;
    LIVESCAN_GetMaxImageSizeFn GetMaxImageSize;
    LIVESCAN_GetCaptWindowFn GetCaptWindow;
    LIVESCAN_SetCaptWindowFn SetCaptWindow;
    LIVESCAN_SetupFn Setup;
    LIVESCAN_GetErrorInfoFn GetErrorInfo;
    LIVESCAN_BeginCaptureFn BeginCapture;
    LIVESCAN_GetFPRawDataFn GetFPRawData;
    LIVESCAN_EndCaptureFn EndCapture;
    LIVESCAN_IsSupportCaptWindowFn IsSupportCaptWindow;
    LIVESCAN_IsSupportSetupFn IsSupportSetup;
    LIVESCAN_GetVersionFn GetVersion;
    LIVESCAN_GetDescFn GetDesc;
    LIVESCAN_SetBeginVideoFn SetBeginVideo;
    LIVESCAN_SetEndVideoFn SetEndVideo;
    LIVESCAN_SetVideoWindowFn SetVideoWindow;
    void* module; /* the relay's handle; null while not bound */
} LiveScanTable;

/* Export names in table order, for binding by name. */
#define LIVESCAN_TABLE_NAMES                                                            \
    { "LIVESCAN_Init", "LIVESCAN_Close", "LIVESCAN_GetChannelCount",                    \
      "LIVESCAN_SetContrast", "LIVESCAN_GetBright", "LIVESCAN_SetBright",               \
      "LIVESCAN_GetContrast", "LIVESCAN_GetMaxImageSize", "LIVESCAN_GetCaptWindow",     \
      "LIVESCAN_SetCaptWindow", "LIVESCAN_Setup", "LIVESCAN_GetErrorInfo",              \
      "LIVESCAN_BeginCapture", "LIVESCAN_GetFPRawData", "LIVESCAN_EndCapture",          \
      "LIVESCAN_IsSupportCaptWindow", "LIVESCAN_IsSupportSetup", "LIVESCAN_GetVersion", \
      "LIVESCAN_GetDesc", "LIVESCAN_SetBeginVideo", "LIVESCAN_SetEndVideo",             \
      "LIVESCAN_SetVideoWindow" }

#ifdef __cplusplus
}
#endif

#endif
