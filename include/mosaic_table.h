/* The program's mosaic function table: the 18 MOSAIC_* entry points resolved by
   name from a loaded library, in the order they are resolved. */
#ifndef MOSAIC_TABLE_H
#define MOSAIC_TABLE_H

#include "mosaic.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MOSAIC_TABLE_ENTRIES 18

typedef struct MosaicTable {
    MOSAIC_Init_Fn Init;
    MOSAIC_Close_Fn Close;
    MOSAIC_IsSupportIdentifyFinger_Fn IsSupportIdentifyFinger;
    MOSAIC_IsSupportImageQuality_Fn IsSupportImageQuality;
    MOSAIC_IsSupportFingerQuality_Fn IsSupportFingerQuality;
    MOSAIC_IsSupportImageEnhance_Fn IsSupportImageEnhance;
    MOSAIC_IsSupportRollCap_Fn IsSupportRollCap;
    MOSAIC_SetRollMode_Fn SetRollMode;
    MOSAIC_Start_Fn Start;
    MOSAIC_DoMosaic_Fn DoMosaic;
    MOSAIC_Stop_Fn Stop;
    MOSAIC_ImageQuality_Fn ImageQuality;
    MOSAIC_FingerQuality_Fn FingerQuality;
    MOSAIC_ImageEnhance_Fn ImageEnhance;
    MOSAIC_IsFinger_Fn IsFinger;
    MOSAIC_GetErrorInfo_Fn GetErrorInfo;
    MOSAIC_GetVersion_Fn GetVersion;
    MOSAIC_GetDesc_Fn GetDesc;
    /* The library the entries come from; null while none is bound
       (a dlopen handle). */
    void *module;
} MosaicTable;

/* The export names in table order, for binding loops. */
#define MOSAIC_TABLE_NAMES                                                          \
    "MOSAIC_Init", "MOSAIC_Close", "MOSAIC_IsSupportIdentifyFinger",                \
    "MOSAIC_IsSupportImageQuality", "MOSAIC_IsSupportFingerQuality",                \
    "MOSAIC_IsSupportImageEnhance", "MOSAIC_IsSupportRollCap", "MOSAIC_SetRollMode", \
    "MOSAIC_Start", "MOSAIC_DoMosaic", "MOSAIC_Stop", "MOSAIC_ImageQuality",        \
    "MOSAIC_FingerQuality", "MOSAIC_ImageEnhance", "MOSAIC_IsFinger",               \
    "MOSAIC_GetErrorInfo", "MOSAIC_GetVersion", "MOSAIC_GetDesc"

#ifdef __cplusplus
}
#endif

#endif
