/* The outside camera SDK camscan drives (model "MVC1000"): what camscan expects of it.
   Plain C. Every call returns 0 on success and an SDK result code otherwise. */
#ifndef CAMSCAN_CAMERA_SDK_H
#define CAMSCAN_CAMERA_SDK_H

#include "vz_export.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MVC_SDK_FILE_NAME "libMVCAPI.so"
#define MVC_MODEL_NAME "MVC1000"

/* SDK results camscan tells apart. */
#define MVC_OK                0
#define MVC_NO_DEVICE         4
#define MVC_BAD_PARAMETER     5
#define MVC_NO_MEMORY         6
#define MVC_DEVICE_GONE       9
#define MVC_DEVICE_FAILURE    255

#define MVC_OUTPUT_GREY       1   /* MV_Usb2SetBw mode */

typedef void* MvcHandle;

/* The capture block the SDK reads at open and at every frame. The two fixed words
   and the words after the gains belong to the SDK. */
typedef struct MvcCaptureParams {
    unsigned char* rawBuffer;  /* at least width x (height + 2) bytes */
    int32_t height;
    int32_t width;
    int32_t fixedWord1;        /* 270 */
    int32_t fixedWord2;        /* 140 */
    int32_t exposure;          /* 1..40 */
    uint8_t gain[3];           /* 1..63 each */
    uint8_t padding;
    int32_t reservedWord1;
    int32_t reservedWord2;
} MvcCaptureParams;

/* Opens camera *index of the model; fills *handle. */
typedef int (VZ_CALL *MV_Usb2InitFn)(const char* model, int* index, MvcCaptureParams* params,
                                     MvcHandle* handle);
/* Sets the output mode (MVC_OUTPUT_GREY). */
typedef int (VZ_CALL *MV_Usb2SetBwFn)(MvcHandle handle, int mode);
/* Fills params->rawBuffer with one frame. */
typedef int (VZ_CALL *MV_Usb2GetRawDataFn)(MvcHandle handle, MvcCaptureParams* params);
/* Closes the camera behind *handle. */
typedef int (VZ_CALL *MV_Usb2UninitFn)(MvcHandle* handle);

#ifdef __cplusplus
}
#endif

#endif
