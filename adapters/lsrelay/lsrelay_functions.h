// The forty live-scan functions the relay hands to libscancore.so, one line each:
//   X(name, binding, result, (parameters), (arguments))
// Required names must all be in the target for the relay to bind; an optional or
// unchecked name the target lacks answers LIVESCAN_ERROR_NOT_IMPLEMENTED.
// Prototypes must match include/livescan.h: the relay's definitions do not compile otherwise.
#pragma once

#define LSRELAY_FUNCTIONS(X)                                                                          \
    X(LIVESCAN_Init, Required, int, (), ())                                                           \
    X(LIVESCAN_Close, Required, int, (), ())                                                          \
    X(LIVESCAN_GetChannelCount, Required, int, (), ())                                                \
    X(LIVESCAN_SetBright, Required, int, (int ch, int bright), (ch, bright))                          \
    X(LIVESCAN_SetContrast, Required, int, (int ch, int contrast), (ch, contrast))                    \
    X(LIVESCAN_GetBright, Required, int, (int ch, int* bright), (ch, bright))                         \
    X(LIVESCAN_GetContrast, Required, int, (int ch, int* contrast), (ch, contrast))                   \
    X(LIVESCAN_GetMaxImageSize, Required, int, (int ch, int* width, int* height), (ch, width, height)) \
    X(LIVESCAN_GetCaptWindow, Required, int, (int ch, int* x, int* y, int* width, int* height),       \
      (ch, x, y, width, height))                                                                      \
    X(LIVESCAN_SetCaptWindow, Unchecked, int, (int ch, int x, int y, int width, int height),          \
      (ch, x, y, width, height))                                                                      \
    X(LIVESCAN_Setup, Required, int, (), ())                                                          \
    X(LIVESCAN_GetErrorInfo, Required, int, (int code, char* text), (code, text))                     \
    X(LIVESCAN_BeginCapture, Required, int, (int ch), (ch))                                           \
    X(LIVESCAN_GetFPRawData, Required, int, (int ch, unsigned char* image), (ch, image))              \
    X(LIVESCAN_EndCapture, Required, int, (int ch), (ch))                                             \
    X(LIVESCAN_IsSupportCaptWindow, Required, int, (int ch), (ch))                                    \
    X(LIVESCAN_IsSupportSetup, Required, int, (), ())                                                 \
    X(LIVESCAN_GetVersion, Required, int, (), ())                                                     \
    X(LIVESCAN_GetDesc, Required, int, (char* text), (text))                                          \
    X(LIVESCAN_GetPreviewImageSize, Unchecked, int, (int ch, int* width, int* height),                \
      (ch, width, height))                                                                            \
    X(LIVESCAN_IsSupportPreview, Unchecked, int, (), ())                                              \
    X(LIVESCAN_GetPreviewData, Unchecked, int, (int ch, unsigned char* data), (ch, data))             \
    X(LIVESCAN_SetBeginVideo, Required, int, (LIVESCAN_BeginVideoProc callback), (callback))          \
    X(LIVESCAN_SetEndVideo, Required, int, (LIVESCAN_EndVideoProc callback), (callback))              \
    X(LIVESCAN_SetVideoWindow, Required, int, (VzWindowId window), (window))                          \
    X(LIVESCAN_SetVideoWindowEx, Optional, int, (VzWindowId window, int x, int y, int width, int height), \
      (window, x, y, width, height))                                                                  \
    X(LIVESCAN_GetFPBmpData, Required, int, (int ch, unsigned char* bitmap), (ch, bitmap))            \
    X(LIVESCAN_Get_Version, Required, int, (char* text), (text))                                      \
    X(LIVESCAN_FeatureExtractMem, Required, int,                                                      \
      (const unsigned char* image, int imageSize, unsigned char* fingerTemplate),                     \
      (image, imageSize, fingerTemplate))                                                             \
    X(LIVESCAN_FeatureMatchMem, Required, int,                                                        \
      (const unsigned char* template1, const unsigned char* template2, float* score),                 \
      (template1, template2, score))                                                                  \
    X(LIVESCAN_ChangePalette, Optional, int, (int first, int count, const unsigned char* palette),    \
      (first, count, palette))                                                                        \
    X(LIVESCAN_SaveToFile, Optional, int,                                                             \
      (const unsigned char* bitmap, int width, int height, const char* fileName, int flags),          \
      (bitmap, width, height, fileName, flags))                                                       \
    X(LIVESCAN_GetProductInfo, Optional, int, (int ch, ScanProductInfo* info), (ch, info))            \
    X(LIVESCAN_BitmapToWSQ, Optional, int,                                                            \
      (const unsigned char* bitmap, int ratio, unsigned char* wsq, int* length),                      \
      (bitmap, ratio, wsq, length))                                                                   \
    X(LIVESCAN_WSQToBitmap, Optional, int,                                                            \
      (const unsigned char* wsq, int length, unsigned char* bitmap, int* bitmapLength),               \
      (wsq, length, bitmap, bitmapLength))                                                            \
    X(LIVESCAN_SetFrameRate, Optional, int, (int ch, int rate), (ch, rate))                           \
    X(LIVESCAN_GetFrameRate, Optional, int, (int ch, int* rate), (ch, rate))                          \
    X(LIVESCAN_RawToBmp, Optional, int,                                                               \
      (const unsigned char* raw, int width, int height, unsigned char* bitmap, int size),             \
      (raw, width, height, bitmap, size))                                                             \
    X(LIVESCAN_BmpToRaw, Optional, int,                                                               \
      (const unsigned char* bitmap, int size, unsigned char* raw, int rawSize, int* width, int* height), \
      (bitmap, size, raw, rawSize, width, height))                                                    \
    X(LIVESCAN_AutoAdjust, Optional, int, (int ch, int mode), (ch, mode))
