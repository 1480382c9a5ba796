/* Live-scan capture interface of scancore: the GA/T 626.1-2010 LIVESCAN_* set, the
   extended ZEVA_* device set and their return codes. Plain C; every function returns
   an int code unless its declaration says otherwise. ch is the channel number (0). */
#ifndef LIVESCAN_H
#define LIVESCAN_H

#include "vz_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Return codes ------------------------------------------------------------- */
#define LIVESCAN_SUCCESS                 1
#define LIVESCAN_ERROR_PARAMETER        (-1)   /* invalid parameter */
#define LIVESCAN_ERROR_MEMORY           (-2)   /* not enough memory */
#define LIVESCAN_ERROR_NOT_IMPLEMENTED  (-3)   /* function isn't achieved */
#define LIVESCAN_ERROR_NO_DEVICE        (-4)   /* device not found */
#define LIVESCAN_ERROR_NOT_INITIALIZED  (-5)   /* device not initialized */
#define LIVESCAN_ERROR_BAD_ERROR_CODE   (-6)   /* invalid error code */
#define LIVESCAN_ERROR_NO_AUTHORIZATION (-7)   /* no authorization / wrong channel */
#define LIVESCAN_ERROR_DEVICE_DENIED    (-101) /* device access denied, thread or defaults failed */
#define LIVESCAN_ERROR_DEVICE_ACCESS    (-102) /* a device request failed */
#define LIVESCAN_ERROR_DEVICE_BANDWIDTH (-103)
/* Codes of this library without a text of their own. */
#define LIVESCAN_ERROR_NO_PREVIEW       (-104) /* no preview running */
#define LIVESCAN_ERROR_FILE_NOT_WRITTEN (-105)
#define LIVESCAN_ERROR_AUTO_TIMEOUT     (-107) /* automatic capture timed out */
#define LIVESCAN_ERROR_AUTO_CANCELLED   (-108) /* automatic capture cancelled */

/* LIVESCAN_GetDeviceState results (beside the negative codes). */
#define LIVESCAN_STATE_READY             1
#define LIVESCAN_STATE_NO_LINK           2
#define LIVESCAN_STATE_TRANSFERRING      3

/* Sizes of buffers that cross the interface. */
#define LIVESCAN_ERROR_TEXT_SIZE         256
#define LIVESCAN_DESC_TEXT_SIZE          1024
#define LIVESCAN_VERSION_TEXT_SIZE       7     /* "VX1.60" and its terminator */
#define LIVESCAN_BMP_HEADER_SIZE         1078  /* file header, info header, 256-entry palette */
#define LIVESCAN_MAX_IMAGE_WIDTH         640
#define LIVESCAN_MAX_IMAGE_HEIGHT        640
#define LIVESCAN_TEMPLATE_SIZE           1024  /* LIVESCAN_FeatureExtractMem output */
#define ZEVA_DEFAULT_ATTR_SIZE           23
#define ZEVA_HARDWARE_INFO_SIZE          12
#define ZEVA_RESERVED_SIZE               10240 /* reserved device memory before the user area */

/* ---- Records ------------------------------------------------------------------ */

/* Image attributes (ZEVA_GetImgAttrib, ZEVA_SetImgAttrib): 8 bytes. */
typedef struct ScanImageAttrib {
    short frameRate;
    short brightness;
    short contrast;
    short exposure;
} ScanImageAttrib;

/* Attribute ranges (ZEVA_GetImgAttribRange): the 18-byte record of the device. */
typedef struct ScanAttribRange {
    unsigned char frameRateMin;
    unsigned char frameRateMax;
    short brightnessMin, brightnessMax;
    short contrastMin, contrastMax;
    short exposureMin, exposureMax;
    unsigned char unused[4];
} ScanAttribRange;

/* Product information (ZEVA_GetProductInfo): 24 bytes. */
typedef struct ScanProductInfo {
    char name[16];             /* leading alphanumeric characters, zero-filled */
    unsigned short year;       /* 2008..2199, or all four date bytes 0 */
    unsigned char month;       /* 1..12 */
    unsigned char day;         /* 1..31 */
    char code[2];              /* two alphanumeric characters or zeros */
    unsigned char unused[2];
} ScanProductInfo;

/* One endpoint of the open scanner as its descriptor gives it. */
typedef struct ScanEndpointInfo {
    unsigned char address;     /* bit 7 set for device-to-host */
    unsigned char attributes;  /* transfer type in bits 0..1: 0 control, 1 iso, 2 bulk, 3 interrupt */
    unsigned short maxPacketSize; /* 11-bit size times (1 + high-bandwidth count) */
    unsigned char interval;
    unsigned char isIn;
    unsigned int timeoutMs;
} ScanEndpointInfo;

/* The open scanner (ZEVA_GetDeviceObject); owned by scancore, valid until LIVESCAN_Close. */
typedef struct ScanDeviceObject {
    int endpointCount;
    ScanEndpointInfo endpoints[16];        /* endpoints of the current interface */
    ScanEndpointInfo control;              /* endpoint 0 */
    const ScanEndpointInfo* bulkIn;        /* chosen endpoints by kind, null when absent */
    const ScanEndpointInfo* bulkOut;
    const ScanEndpointInfo* isocIn;
    const ScanEndpointInfo* isocOut;
    const ScanEndpointInfo* interruptIn;
    const ScanEndpointInfo* interruptOut;
    int lastError;                         /* last failing link result */
    unsigned char deviceDescriptor[18];
    unsigned short vendorId, productId, release;
    unsigned char deviceClass, deviceSubClass, deviceProtocol, maxPacketSize0, configurationCount;
    char manufacturer[128], product[128], serialNumber[128]; /* UTF-8 */
    int linkIndex;                         /* -1 when closed */
    int linkCount;                         /* links 0..7 that opened */
    int configuration, interfaceNumber, alternateSetting;
} ScanDeviceObject;

typedef struct ScanCaptureEngine ScanCaptureEngine; /* opaque */

/* A target rectangle of the preview callbacks: right and bottom exclusive. */
typedef struct ScanVideoRect {
    int left, top, right, bottom;
} ScanVideoRect;

/* Preview callbacks, called on the preview thread; the device context is always null.
   A non-zero begin-video result means the host drew the frame itself. */
typedef int (VZ_CALL *LIVESCAN_BeginVideoProc)(void* deviceContext, ScanVideoRect* target,
                                               unsigned char* frame, int* width, int* height);
typedef int (VZ_CALL *LIVESCAN_EndVideoProc)(void* deviceContext, ScanVideoRect* target,
                                             unsigned char* frame, int width, int height);

/* ---- GA/T 626.1-2010 standard set -------------------------------------------- */
VZ_EXPORT int VZ_CALL LIVESCAN_Init(void);
VZ_EXPORT int VZ_CALL LIVESCAN_Close(void);
VZ_EXPORT int VZ_CALL LIVESCAN_GetChannelCount(void);
VZ_EXPORT int VZ_CALL LIVESCAN_SetBright(int ch, int bright);
VZ_EXPORT int VZ_CALL LIVESCAN_SetContrast(int ch, int contrast);
VZ_EXPORT int VZ_CALL LIVESCAN_GetBright(int ch, int* bright);
VZ_EXPORT int VZ_CALL LIVESCAN_GetContrast(int ch, int* contrast);
VZ_EXPORT int VZ_CALL LIVESCAN_GetMaxImageSize(int ch, int* width, int* height);
VZ_EXPORT int VZ_CALL LIVESCAN_GetCaptWindow(int ch, int* x, int* y, int* width, int* height);
VZ_EXPORT int VZ_CALL LIVESCAN_SetCaptWindow(int ch, int x, int y, int width, int height);
VZ_EXPORT int VZ_CALL LIVESCAN_Setup(void);
VZ_EXPORT int VZ_CALL LIVESCAN_BeginCapture(int ch);
/* image: width x height bytes of the capture window, rows top first. */
VZ_EXPORT int VZ_CALL LIVESCAN_GetFPRawData(int ch, unsigned char* image);
VZ_EXPORT int VZ_CALL LIVESCAN_GetFPBmpData(int ch, unsigned char* bitmap);
VZ_EXPORT int VZ_CALL LIVESCAN_EndCapture(int ch);
VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportCaptWindow(int ch);
VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportSetup(void);
VZ_EXPORT int VZ_CALL LIVESCAN_IsSupportPreview(void);
VZ_EXPORT int VZ_CALL LIVESCAN_GetPreviewImageSize(int ch, int* width, int* height);
VZ_EXPORT int VZ_CALL LIVESCAN_GetPreviewData(int ch, unsigned char* data);
/* text: LIVESCAN_ERROR_TEXT_SIZE bytes, UTF-8. */
VZ_EXPORT int VZ_CALL LIVESCAN_GetErrorInfo(int code, char* text);
VZ_EXPORT int VZ_CALL LIVESCAN_GetVersion(void);
/* text: LIVESCAN_DESC_TEXT_SIZE bytes, UTF-8. */
VZ_EXPORT int VZ_CALL LIVESCAN_GetDesc(char* text);
/* image: a whole 8-bit bottom-up BMP file in memory; fingerTemplate: 1024 bytes.
   Returns the extraction quality 0..100, or -1. */
VZ_EXPORT int VZ_CALL LIVESCAN_FeatureExtractMem(const unsigned char* image, int imageSize,
                                                 unsigned char* fingerTemplate);
/* score receives 0.0..1.0; returns 1, or -1 for a null argument. */
VZ_EXPORT int VZ_CALL LIVESCAN_FeatureMatchMem(const unsigned char* template1,
                                               const unsigned char* template2, float* score);

/* ---- Further standard-style exports ------------------------------------------- */
VZ_EXPORT int VZ_CALL LIVESCAN_GetDevCount(void);
VZ_EXPORT int VZ_CALL LIVESCAN_SetActiveDev(int index);
VZ_EXPORT int VZ_CALL LIVESCAN_Get_Version(char* text);
VZ_EXPORT int VZ_CALL LIVESCAN_GetCode(int* code);
VZ_EXPORT int VZ_CALL LIVESCAN_GetDeviceState(void);
VZ_EXPORT int VZ_CALL LIVESCAN_GetImageSize(int* width, int* height);
VZ_EXPORT int VZ_CALL LIVESCAN_SetDefaultImageCapture(int ch);
VZ_EXPORT int VZ_CALL LIVESCAN_GetFPBmpDataEx(int ch, unsigned char* bitmap, int width, int height);
VZ_EXPORT int VZ_CALL LIVESCAN_GetFPRawDataEx(int ch, unsigned char* data, int x, int y,
                                              int width, int height);
VZ_EXPORT int VZ_CALL LIVESCAN_SetFrameRate(int ch, int rate);
VZ_EXPORT int VZ_CALL LIVESCAN_GetFrameRate(int ch, int* rate);
VZ_EXPORT int VZ_CALL LIVESCAN_SetBeginVideo(LIVESCAN_BeginVideoProc callback);
VZ_EXPORT int VZ_CALL LIVESCAN_SetEndVideo(LIVESCAN_EndVideoProc callback);
VZ_EXPORT int VZ_CALL LIVESCAN_SetVideoWindow(VzWindowId window);
VZ_EXPORT int VZ_CALL LIVESCAN_SetVideoWindowEx(VzWindowId window, int x, int y, int width, int height);
VZ_EXPORT int VZ_CALL LIVESCAN_CancelSetVideoWindow(int ignored);
/* palette: count 4-byte entries (red, green, blue, reserved). */
VZ_EXPORT int VZ_CALL LIVESCAN_ChangePalette(int first, int count, const unsigned char* palette);
VZ_EXPORT int VZ_CALL LIVESCAN_SaveToFile(const unsigned char* bitmap, int width, int height,
                                          const char* fileName, int flags);
VZ_EXPORT int VZ_CALL LIVESCAN_SetCaptureQuality(int quality);
VZ_EXPORT int VZ_CALL LIVESCAN_AutoBeginCapture(int ch, const char* fileName, int mode, int* quality);
VZ_EXPORT int VZ_CALL LIVESCAN_AutoBeginCaptureMem(int ch, unsigned char* bitmap, int* quality);
VZ_EXPORT int VZ_CALL LIVESCAN_AutoGetFPBmpData(int ch, unsigned char* bitmap, int timeoutMs);
VZ_EXPORT int VZ_CALL LIVESCAN_CancelAutoCapture(int ch);
VZ_EXPORT int VZ_CALL LIVESCAN_CancelAutoGetFPBmpData(int ch);
VZ_EXPORT int VZ_CALL LIVESCAN_AutoAdjust(int ch, int mode);
VZ_EXPORT int VZ_CALL LIVESCAN_GetProductInfo(int ch, ScanProductInfo* info);
VZ_EXPORT int VZ_CALL LIVESCAN_GetUserSpace(int ch);
VZ_EXPORT int VZ_CALL LIVESCAN_ReadUserData(int ch, unsigned char* buffer, int offset, int length);
VZ_EXPORT int VZ_CALL LIVESCAN_WriteUserData(int ch, const unsigned char* buffer, int offset, int length);
/* ratio: compression ratio 1..40; length: in the wsq capacity, out the bytes produced. */
VZ_EXPORT int VZ_CALL LIVESCAN_BitmapToWSQ(const unsigned char* bitmap, int ratio,
                                           unsigned char* wsq, int* length);
VZ_EXPORT int VZ_CALL LIVESCAN_WSQToBitmap(const unsigned char* wsq, int length,
                                           unsigned char* bitmap, int* bitmapLength);
VZ_EXPORT int VZ_CALL LIVESCAN_RawToBmp(const unsigned char* raw, int width, int height,
                                        unsigned char* bitmap, int size);
VZ_EXPORT int VZ_CALL LIVESCAN_BmpToRaw(const unsigned char* bitmap, int size, unsigned char* raw,
                                        int rawSize, int* width, int* height);

/* ---- Extended device set ------------------------------------------------------ */
/* direction 1 device to host, 0 host to device; length: in the data size, out the bytes moved.
   Returns 1 or 0. */
VZ_EXPORT int VZ_CALL ZEVA_VendorRequest(int direction, int request, int value, int index,
                                         unsigned char* data, int* length);
VZ_EXPORT int VZ_CALL ZEVA_ReadReserved(int ch, unsigned char* buffer, int offset, int length);
VZ_EXPORT int VZ_CALL ZEVA_WriteReserved(int ch, const unsigned char* buffer, int offset, int length);
VZ_EXPORT ScanDeviceObject* VZ_CALL ZEVA_GetDeviceObject(void);
VZ_EXPORT ScanCaptureEngine* VZ_CALL ZEVA_GetCaptureEngine(void);
VZ_EXPORT int VZ_CALL ZEVA_GetImgAttribRange(int ch, ScanAttribRange* range);
VZ_EXPORT int VZ_CALL ZEVA_GetImgAttrib(int ch, ScanImageAttrib* attrib);
/* Clamps each value to its range and writes the value sent back into attrib. */
VZ_EXPORT int VZ_CALL ZEVA_SetImgAttrib(int ch, ScanImageAttrib* attrib);
/* block: ZEVA_DEFAULT_ATTR_SIZE bytes; which non-zero: factory set, 0: user set. */
VZ_EXPORT int VZ_CALL ZEVA_GetDefaultAttr(int ch, unsigned char* block, int which);
VZ_EXPORT int VZ_CALL ZEVA_SetDefaultAttr(int ch, const unsigned char* block, int which);
VZ_EXPORT int VZ_CALL ZEVA_GetBlackLevel(int ch);
VZ_EXPORT int VZ_CALL ZEVA_SetBlackLevel(int ch, int level);
/* mode: 0 off, 1 query, 2 save and off, 3 restore, else frames to adjust (-1 unlimited). */
VZ_EXPORT int VZ_CALL ZEVA_AutoAdjust(int ch, int mode);
VZ_EXPORT int VZ_CALL ZEVA_SetAlg(int ch, const unsigned char* flags);
VZ_EXPORT int VZ_CALL ZEVA_GetHardwareInfo(int ch, unsigned char* block);
VZ_EXPORT int VZ_CALL ZEVA_GetProductInfo(int ch, ScanProductInfo* info);
VZ_EXPORT int VZ_CALL ZEVA_GetUserSpace(int ch);
VZ_EXPORT int VZ_CALL ZEVA_ReadUserData(int ch, unsigned char* buffer, int offset, int length);
VZ_EXPORT int VZ_CALL ZEVA_WriteUserData(int ch, const unsigned char* buffer, int offset, int length);
/* read non-zero reads the sensor read-out window, zero writes it. */
VZ_EXPORT int VZ_CALL ZEVA_AccessImageSize(int ch, int* x, int* y, int* width, int* height, int read);
VZ_EXPORT int VZ_CALL ZEVA_GetFPRawData(int ch, unsigned char* buffer);
VZ_EXPORT int VZ_CALL ZEVA_GetFPRawSize(int ch, int* width, int* height);
VZ_EXPORT int VZ_CALL ZEVA_UpdateFirmware(int ch, const unsigned char* image, int length);

/* A data word for hosts; the library does not use it. */
VZ_EXPORT extern int scancore_export6;

#ifdef __cplusplus
}
#endif

#endif
