/* The multi-finger scanner library (libgbmsapi.so) and its beep companion
   (libdsbeep.so), as the capture dialog uses them. Every GBMSAPI_ function returns
   GBMSAPI_NO_ERROR (0) on success and the library's error code otherwise.

   Calling order: GBMSAPI_GetAttachedDeviceList; GBMSAPI_OpenDevice with one of the
   listed devices; per finger GBMSAPI_StartAcquisition, whose callback runs on the
   library's own thread, then GBMSAPI_StopAcquisition and GBMSAPI_ReleaseAcquisition.
   GBMSAPI_StopAcquisition returns only after the library's thread has made its last
   call of the callback, so the callback's context may go once it has returned. */
#ifndef GBMS_API_H
#define GBMS_API_H

#include "vz_export.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GBMSAPI_NO_ERROR 0

/* One attached scanner. */
typedef struct GBMSAPI_DeviceInfo {
    unsigned int deviceType;
    char serialNumber[32];
} GBMSAPI_DeviceInfo;

#define GBMSAPI_MAX_DEVICES 8

/* Device option word (GBMSAPI_GetDeviceOptions). */
#define GBMSAPI_OPTION_SOUND   0x0004u /* the scanner sounds its own confirmations */
#define GBMSAPI_OPTION_DISPLAY 0x0008u /* the scanner has an LCD for the operator */

/* Capability word (GBMSAPI_GetDeviceFeatures). */
#define GBMSAPI_FEATURE_HARDWARE_FAKE_FINGER 0x4000u
#define GBMSAPI_FEATURE_SOFTWARE_FAKE_FINGER 0x8000u

/* Scanner status (GBMSAPI_GetScannerStatus). */
#define GBMSAPI_SCANNER_READY 1
/* Display screen status (GBMSAPI_VUI_GetScreenStatus). */
#define GBMSAPI_SCREEN_READY          7
#define GBMSAPI_SCREEN_IDLE           32
#define GBMSAPI_SCREEN_SESSION_CLOSED 24 /* the operator ended the session on the scanner */

/* Events of the acquisition callback. */
#define GBMSAPI_EVENT_STARTED         1u
#define GBMSAPI_EVENT_FRAME           2u
#define GBMSAPI_EVENT_PREVIEW_END     4u
#define GBMSAPI_EVENT_ACQUISITION_END 8u  /* the final image is in the event data */
#define GBMSAPI_EVENT_STOPPED         16u /* ended without an image */

/* Frame flags: bit 0 names the library's buffer; preview frames come before the
   preview end, the others belong to an acquisition without a preview. */
#define GBMSAPI_FRAME_SECOND_BUFFER 0x1u
#define GBMSAPI_FRAME_PREVIEW       0x2u

/* The finger positions the scanner knows. */
#define GBMSAPI_RIGHT_THUMB  11
#define GBMSAPI_RIGHT_INDEX  12
#define GBMSAPI_RIGHT_MIDDLE 13
#define GBMSAPI_RIGHT_RING   14
#define GBMSAPI_RIGHT_LITTLE 15
#define GBMSAPI_LEFT_THUMB   16
#define GBMSAPI_LEFT_INDEX   17
#define GBMSAPI_LEFT_MIDDLE  18
#define GBMSAPI_LEFT_RING    19
#define GBMSAPI_LEFT_LITTLE  20

/* What an event carries. The frame belongs to the library and is valid only during
   the call; it holds width x height bytes, rows top first. */
typedef struct GBMSAPI_EventData {
    const unsigned char* frame;
    int width;
    int height;
    unsigned int frameFlags;
    int resolution;
    int quality;
} GBMSAPI_EventData;

/* Returns 1 to go on, 0 to stop the acquisition. */
typedef int (VZ_CALL *GBMSAPI_AcquisitionCallback)(unsigned int eventCode,
                                                   const GBMSAPI_EventData* data, void* context);

typedef int (VZ_CALL *GBMSAPI_GetAttachedDeviceList_Fn)(GBMSAPI_DeviceInfo* devices, int capacity,
                                                        int* count);
typedef int (VZ_CALL *GBMSAPI_OpenDevice_Fn)(const GBMSAPI_DeviceInfo* device);
typedef int (VZ_CALL *GBMSAPI_GetDeviceOptions_Fn)(unsigned int* options);
typedef int (VZ_CALL *GBMSAPI_GetDeviceFeatures_Fn)(unsigned int* features);
typedef int (VZ_CALL *GBMSAPI_GetScannerStatus_Fn)(unsigned char* status);
typedef int (VZ_CALL *GBMSAPI_VUI_GetScreenStatus_Fn)(unsigned char* status);
typedef int (VZ_CALL *GBMSAPI_SetThreshold_Fn)(int threshold);
/* `mode` 0 and `options` 2 as the capture dialog passes them; the four option values 0. */
typedef int (VZ_CALL *GBMSAPI_StartAcquisition_Fn)(int fingerPosition, int mode, unsigned int options,
                                                   GBMSAPI_AcquisitionCallback callback,
                                                   void* context, unsigned int option1,
                                                   unsigned int option2, unsigned int option3,
                                                   unsigned int option4);
typedef int (VZ_CALL *GBMSAPI_NoArgument_Fn)(void);
typedef int (VZ_CALL *GBMSAPI_VUI_LCD_GetLcdFeatures_Fn)(unsigned int* features);
typedef int (VZ_CALL *GBMSAPI_VUI_LCD_SetLimit_Fn)(int limit);
typedef int (VZ_CALL *GBMSAPI_VUI_LCD_ShowError_Fn)(const char* text, int code);
typedef int (VZ_CALL *GBMSAPI_VUI_LCD_PrepareAcquisitionScreen_Fn)(int fingerPosition);
typedef int (VZ_CALL *GBMSAPI_VUI_SoundRequest_Fn)(int sound, int repetitions, int volume);
typedef int (VZ_CALL *GBMSAPI_HardwareFakeFingerDetection_Fn)(int* isFake);
typedef int (VZ_CALL *GBMSAPI_ImageQuery_Fn)(const unsigned char* image, int width, int height,
                                             int* result);

VZ_EXPORT int VZ_CALL GBMSAPI_GetAttachedDeviceList(GBMSAPI_DeviceInfo* devices, int capacity,
                                                    int* count);
VZ_EXPORT int VZ_CALL GBMSAPI_OpenDevice(const GBMSAPI_DeviceInfo* device);
VZ_EXPORT int VZ_CALL GBMSAPI_GetDeviceOptions(unsigned int* options);
VZ_EXPORT int VZ_CALL GBMSAPI_GetDeviceFeatures(unsigned int* features);
VZ_EXPORT int VZ_CALL GBMSAPI_GetScannerStatus(unsigned char* status);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_GetScreenStatus(unsigned char* status);
VZ_EXPORT int VZ_CALL GBMSAPI_SetHardwareFakeFingerDetectionThreshold(int threshold);
VZ_EXPORT int VZ_CALL GBMSAPI_SetSoftwareFakeFingerDetectionThreshold(int threshold);
VZ_EXPORT int VZ_CALL GBMSAPI_StartAcquisition(int fingerPosition, int mode, unsigned int options,
                                               GBMSAPI_AcquisitionCallback callback, void* context,
                                               unsigned int option1, unsigned int option2,
                                               unsigned int option3, unsigned int option4);
VZ_EXPORT int VZ_CALL GBMSAPI_StopAcquisition(void);
VZ_EXPORT int VZ_CALL GBMSAPI_ReleaseAcquisition(void);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_GetLcdFeatures(unsigned int* features);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetArtefactLimitOnStopScreen(int limit);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetArtefactIntermediateLimitOnStopScreen(int limit);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetQualityIntermediateLimitOnStopScreen(int limit);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetContrastIntermediateLimitOnStopScreen(int limit);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_SetCompletenessIntermediateLimitOnStopScreen(int limit);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_ResetDisplay(void);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_ShowError(const char* text, int code);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_LCD_PrepareAcquisitionScreen(int fingerPosition);
VZ_EXPORT int VZ_CALL GBMSAPI_VUI_SoundRequest(int sound, int repetitions, int volume);
VZ_EXPORT int VZ_CALL GBMSAPI_HardwareFakeFingerDetection(int* isFake);
VZ_EXPORT int VZ_CALL GBMSAPI_GetImageQuality(const unsigned char* image, int width, int height,
                                              int* quality);
VZ_EXPORT int VZ_CALL GBMSAPI_GetSegmentCount(const unsigned char* image, int width, int height,
                                              int* segments);

/* libdsbeep.so: a tone on the computer's speaker. */
typedef int (VZ_CALL *DSBeep_Beep_Fn)(int frequency, int durationMs);
VZ_EXPORT int VZ_CALL DSBeep_Beep(int frequency, int durationMs);

#ifdef __cplusplus
}
#endif

#endif
