/* The rolled-print mosaic interface (GA/T 626.2-2010): the MOSAIC_* functions that
   rollcam, rollmix and the mosaic relay export, and their return codes.

   Calling order:
     MOSAIC_Init once; optionally MOSAIC_SetRollMode;
     MOSAIC_IsFinger on live frames until it returns 1;
     MOSAIC_Start (out, width, height): out becomes white and belongs to the
       library's writes until MOSAIC_Stop;
     MOSAIC_DoMosaic on each following frame while it returns 1 (0 or a negative
       code ends the roll);
     optionally MOSAIC_ImageQuality on the result;
     MOSAIC_Stop: out holds the rolled print;
     MOSAIC_Close when done.
   Images are 8-bit grey, row-major, width x height bytes, no row padding. */
#ifndef MOSAIC_H
#define MOSAIC_H

#include "vz_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes shared by the mosaic libraries. */
#define MOSAIC_ERROR_SUCCESS            1
#define MOSAIC_FRAME_NOT_TAKEN          0    /* DoMosaic: no finger, finger lifted, frame rejected */
#define MOSAIC_ERROR_PARAM              (-1)
#define MOSAIC_ERROR_MEMORY             (-2)
#define MOSAIC_ERROR_NOT_IMPLEMENTED    (-3)
#define MOSAIC_ERROR_RESERVED           (-4)
#define MOSAIC_ERROR_NO_ROUTINES        (-5) /* reserved; rollmix: its stitching routines are unavailable */
#define MOSAIC_ERROR_BAD_ERROR_CODE     (-6)
#define MOSAIC_ERROR_NO_AUTHORIZATION   (-7) /* rollmix: DoMosaic without a started capture */
#define MOSAIC_ERROR_NOT_INIT           (-8)
/* -9 .. -100: reserved range. */

/* -101 and -102 mean different things in different libraries; callers rely on each. */
#define MOSAIC_ERROR_ROLL_BACK          (-101) /* rollcam: the finger rolled back */
#define MOSAIC_ERROR_UNKNOWN            (-101) /* rollmix: other error */
#define MOSAIC_ERROR_FINGER_DRAGGED     (-102) /* rollcam: finger dragged, image blurred */
#define MOSAIC_ERROR_NO_TARGET          (-102) /* mosaic relay: target library not loaded */

/* rollcam only: roll-quality results of MOSAIC_ImageQuality. */
#define MOSAIC_ERROR_AREA_TOO_SMALL     (-103)
#define MOSAIC_ERROR_TOO_DRY            (-104)
#define MOSAIC_ERROR_TOO_WET            (-105)
#define MOSAIC_ERROR_RIDGES_UNCLEAR     (-106)
#define MOSAIC_ERROR_CORE_LEFT          (-107)
#define MOSAIC_ERROR_CORE_RIGHT         (-108)
#define MOSAIC_ERROR_CORE_HIGH          (-109)
#define MOSAIC_ERROR_CORE_LOW           (-110)
#define MOSAIC_ERROR_NO_CORE            (-111)
#define MOSAIC_ERROR_PRESS_LEFT         (-112)
#define MOSAIC_ERROR_PRESS_RIGHT        (-113)
#define MOSAIC_ERROR_PRESS_HIGH         (-114)
#define MOSAIC_ERROR_PRESS_LOW          (-115)
#define MOSAIC_ERROR_NO_FLAT_CAPTURE    (-116)

/* Buffer sizes the caller provides. */
#define MOSAIC_ERROR_TEXT_SIZE          256  /* text of MOSAIC_GetErrorInfo (UTF-8) */
#define MOSAIC_DESC_SIZE                1024 /* text of MOSAIC_GetDesc (UTF-8) */

#define MOSAIC_INTERFACE_VERSION        100

/* Roll modes accepted by MOSAIC_SetRollMode. */
#define MOSAIC_ROLL_MODE_MIN            0
#define MOSAIC_ROLL_MODE_MAX            3

VZ_EXPORT int VZ_CALL MOSAIC_Init(void);
VZ_EXPORT int VZ_CALL MOSAIC_Close(void);
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportIdentifyFinger(void);
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportImageQuality(void);
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportFingerQuality(void);
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportImageEnhance(void);
VZ_EXPORT int VZ_CALL MOSAIC_IsSupportRollCap(void);
VZ_EXPORT int VZ_CALL MOSAIC_SetRollMode(int mode);
VZ_EXPORT int VZ_CALL MOSAIC_Start(unsigned char *outImage, int width, int height);
VZ_EXPORT int VZ_CALL MOSAIC_DoMosaic(unsigned char *frame, int width, int height);
VZ_EXPORT int VZ_CALL MOSAIC_Stop(void);
VZ_EXPORT int VZ_CALL MOSAIC_ImageQuality(unsigned char *image, int width, int height);
VZ_EXPORT int VZ_CALL MOSAIC_FingerQuality(unsigned char *image, int width, int height);
VZ_EXPORT int VZ_CALL MOSAIC_ImageEnhance(unsigned char *in, int width, int height,
                                          unsigned char *out);
VZ_EXPORT int VZ_CALL MOSAIC_IsFinger(unsigned char *frame, int width, int height);
VZ_EXPORT int VZ_CALL MOSAIC_GetErrorInfo(int code, char *text);
VZ_EXPORT int VZ_CALL MOSAIC_GetVersion(void);
VZ_EXPORT int VZ_CALL MOSAIC_GetDesc(char *text);

/* Entry-point types, for hosts that bind the functions by name. */
typedef int (VZ_CALL *MOSAIC_Init_Fn)(void);
typedef int (VZ_CALL *MOSAIC_Close_Fn)(void);
typedef int (VZ_CALL *MOSAIC_IsSupportIdentifyFinger_Fn)(void);
typedef int (VZ_CALL *MOSAIC_IsSupportImageQuality_Fn)(void);
typedef int (VZ_CALL *MOSAIC_IsSupportFingerQuality_Fn)(void);
typedef int (VZ_CALL *MOSAIC_IsSupportImageEnhance_Fn)(void);
typedef int (VZ_CALL *MOSAIC_IsSupportRollCap_Fn)(void);
typedef int (VZ_CALL *MOSAIC_SetRollMode_Fn)(int mode);
typedef int (VZ_CALL *MOSAIC_Start_Fn)(unsigned char *outImage, int width, int height);
typedef int (VZ_CALL *MOSAIC_DoMosaic_Fn)(unsigned char *frame, int width, int height);
typedef int (VZ_CALL *MOSAIC_Stop_Fn)(void);
typedef int (VZ_CALL *MOSAIC_ImageQuality_Fn)(unsigned char *image, int width, int height);
typedef int (VZ_CALL *MOSAIC_FingerQuality_Fn)(unsigned char *image, int width, int height);
typedef int (VZ_CALL *MOSAIC_ImageEnhance_Fn)(unsigned char *in, int width, int height,
                                              unsigned char *out);
typedef int (VZ_CALL *MOSAIC_IsFinger_Fn)(unsigned char *frame, int width, int height);
typedef int (VZ_CALL *MOSAIC_GetErrorInfo_Fn)(int code, char *text);
typedef int (VZ_CALL *MOSAIC_GetVersion_Fn)(void);
typedef int (VZ_CALL *MOSAIC_GetDesc_Fn)(char *text);

#ifdef __cplusplus
}
#endif

#endif
