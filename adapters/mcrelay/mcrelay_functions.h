// The eighteen mosaic functions the relay hands to librollmix.so, one line each:
//   X(name, binding, result, (parameters), (arguments))
// Every name is required. Prototypes must match include/mosaic.h: the relay's
// definitions do not compile otherwise.
#pragma once

#define MCRELAY_FUNCTIONS(X)                                                                        \
    X(MOSAIC_Init, Required, int, (), ())                                                           \
    X(MOSAIC_Close, Required, int, (), ())                                                          \
    X(MOSAIC_IsSupportIdentifyFinger, Required, int, (), ())                                        \
    X(MOSAIC_IsSupportImageQuality, Required, int, (), ())                                          \
    X(MOSAIC_IsSupportFingerQuality, Required, int, (), ())                                         \
    X(MOSAIC_IsSupportImageEnhance, Required, int, (), ())                                          \
    X(MOSAIC_IsSupportRollCap, Required, int, (), ())                                               \
    X(MOSAIC_SetRollMode, Required, int, (int mode), (mode))                                        \
    X(MOSAIC_Start, Required, int, (unsigned char* outImage, int width, int height),                \
      (outImage, width, height))                                                                    \
    X(MOSAIC_DoMosaic, Required, int, (unsigned char* frame, int width, int height),                \
      (frame, width, height))                                                                       \
    X(MOSAIC_Stop, Required, int, (), ())                                                           \
    X(MOSAIC_ImageQuality, Required, int, (unsigned char* image, int width, int height),            \
      (image, width, height))                                                                       \
    X(MOSAIC_FingerQuality, Required, int, (unsigned char* image, int width, int height),           \
      (image, width, height))                                                                       \
    X(MOSAIC_ImageEnhance, Required, int, (unsigned char* in, int width, int height, unsigned char* out), \
      (in, width, height, out))                                                                     \
    X(MOSAIC_IsFinger, Required, int, (unsigned char* frame, int width, int height),                \
      (frame, width, height))                                                                       \
    X(MOSAIC_GetErrorInfo, Required, int, (int code, char* text), (code, text))                     \
    X(MOSAIC_GetVersion, Required, int, (), ())                                                     \
    X(MOSAIC_GetDesc, Required, int, (char* text), (text))
