/* libscanwire.so: a connection-style fingerprint device interface (Fp_*) over scancore.
   Plain C. The host opens one device with Fp_Init; a capture thread inside the library
   reads frames continuously; the host takes the newest frame with Fp_GetImage, gets each
   frame through a callback, or lets the library draw it into an X11 window.

   Unless said otherwise a function returns 1 on success and 0 on failure, and keeps a
   last error code (0 or one of the SCANWIRE_ERROR_* codes) that Fp_GetLastError turns
   into a text. Calls are expected from one host thread; callbacks run on the library's
   capture and display threads and must not close the connection. */
#ifndef SCANWIRE_H
#define SCANWIRE_H

#include "livescan.h" /* ScanImageAttrib, ScanAttribRange, ScanProductInfo */
#include "vz_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Last error codes ---------------------------------------------------------- */
#define SCANWIRE_OK                    0    /* "Operation successful" */
#define SCANWIRE_ERROR_FAILURE         (-1) /* "Operation failure" */
#define SCANWIRE_ERROR_DISPLAY         (-272) /* "Initialize DirectShow failure": no display */
#define SCANWIRE_ERROR_NO_DEVICE       (-273) /* "Device not found" */
#define SCANWIRE_ERROR_SAVE_FILE       (-274) /* "Save file failure" */
#define SCANWIRE_ERROR_PARAMETER       (-275) /* "Invalid pamameter" */
#define SCANWIRE_ERROR_RUNNING         (-276) /* "Device is running" */
#define SCANWIRE_ERROR_NOT_OPENED      (-277) /* "Device not opened" */
#define SCANWIRE_ERROR_STOPPED         (-278) /* "Device has been stoped" */
#define SCANWIRE_ERROR_REGISTRY        (-279) /* "Access registry error" */
#define SCANWIRE_ERROR_BANDWIDTH       (-280) /* "No enough bandwidth": scancore refused the call */
#define SCANWIRE_ERROR_NOT_SUPPORTED   (-281) /* "No support the function" */

#define SCANWIRE_ERROR_TEXT_SIZE       256
#define SCANWIRE_DEVICE_LIST_SIZE      128  /* entries of Fp_GetDevNum's list */
#define SCANWIRE_FRAME_BUFFER_SIZE     0x140000 /* the largest frame, in bytes */

/* Fp_Init's window: SCANWIRE_OWN_WINDOW shows frames in a floating window of the
   library, SCANWIRE_NO_DISPLAY shows nothing; any other value is an X11 window id. */
#define SCANWIRE_OWN_WINDOW            VZ_NO_WINDOW
#define SCANWIRE_NO_DISPLAY            VZ_INVALID_WINDOW
#define SCANWIRE_FLOATING_WINDOW_TITLE "p472 FloatWin"

/* Device kinds of the scanners the library counts (USB 7d45:1004, 1008, 100a). */
#define SCANWIRE_KIND_QUERY            0    /* on input to Fp_Init: only fill the record */
#define SCANWIRE_KIND_1004             96
#define SCANWIRE_KIND_1008             97
#define SCANWIRE_KIND_100A             98

/* Device record states. */
#define SCANWIRE_STATE_CLOSED          0
#define SCANWIRE_STATE_PAUSED          1
#define SCANWIRE_STATE_RUNNING         2

/* Fp_SetRollMode beside the roll modes 0..3. */
#define SCANWIRE_ROLL_QUERY            256  /* returns the current roll mode */
#define SCANWIRE_ROLL_OFF              257  /* no rolled capture (the mode at start) */

#define SCANWIRE_IMAGE_FORMAT_BITMAP   1    /* Fp_SaveImage's only format */

/* The device record (22 bytes, eleven 16-bit words). */
typedef struct ScanwireDeviceRecord {
    unsigned short kind;        /* device kind; SCANWIRE_KIND_QUERY asks Fp_Init for a query only */
    unsigned short index;       /* index among the present scanners */
    unsigned short attribute1;  /* Fp_Init sets 1 */
    unsigned short attribute2;  /* Fp_Init sets 2 */
    unsigned short attribute3;  /* Fp_Init sets 110 */
    unsigned short width;       /* frame width in pixels */
    unsigned short height;      /* frame height in pixels */
    unsigned short pixelFormat; /* 1 8-bit grey, 2 16-bit, 3 24-bit */
    unsigned short attribute4;  /* Fp_Init sets 3 */
    unsigned short resolution;  /* pixels per inch */
    unsigned short state;       /* SCANWIRE_STATE_* */
} ScanwireDeviceRecord;

/* Right and bottom exclusive. */
typedef struct ScanwireRect {
    int left, top, right, bottom;
} ScanwireRect;

/* What the draw callback can draw on: the frame has been drawn into `pixmap` (an X11
   pixmap of width x height on scanwire's own connection `display`, an Xlib Display*)
   and is copied to `window` at x, y when the callback returns. The connection is the
   display thread's for the time of the call; do not keep it. */
typedef struct ScanwireDrawContext {
    void* display;
    unsigned long pixmap;
    int width, height;
    VzWindowId window;
    int x, y;
} ScanwireDrawContext;

/* Called on the capture thread with each frame (frameSize = width x height bytes,
   rows top first). */
typedef void (VZ_CALL *Fp_FrameCallback)(unsigned char* frame, int frameSize);
/* Called on the display thread after a frame has been drawn off-screen, before it is
   shown; rect is (0, 0, width, height) of the pixmap. */
typedef void (VZ_CALL *Fp_DrawCallback)(ScanwireDrawContext* context, ScanwireRect rect);

/* ---- Connection and device ----------------------------------------------------- */
/* window: SCANWIRE_OWN_WINDOW, SCANWIRE_NO_DISPLAY or a window; rect: where frames are
   shown (in the window, or the floating window's area on the screen). */
VZ_EXPORT int VZ_CALL Fp_Init(VzWindowId window, const ScanwireRect* rect, ScanwireDeviceRecord* record,
                              int reserved);
VZ_EXPORT int VZ_CALL Fp_Uninit(int reserved);
/* list: SCANWIRE_DEVICE_LIST_SIZE kind codes or null. Kind 0 counts every scanner. */
VZ_EXPORT int VZ_CALL Fp_GetDevNum(int kind, unsigned short* list);
/* selector 1: the open device's bus; else the present scanners'. 2 high speed, 1 not, -1 error. */
VZ_EXPORT int VZ_CALL Fp_GetUSBType(int selector);
VZ_EXPORT int VZ_CALL Fp_GetDevAttr(ScanwireDeviceRecord* record);
/* text: SCANWIRE_ERROR_TEXT_SIZE bytes or null; returns the last error code. */
VZ_EXPORT int VZ_CALL Fp_GetLastError(char* text);
VZ_EXPORT int VZ_CALL Fp_Pause(int pause);
VZ_EXPORT int VZ_CALL Fp_Flush(void);
VZ_EXPORT int VZ_CALL Fp_GetImgAttrib(ScanImageAttrib* attrib);
VZ_EXPORT int VZ_CALL Fp_GetImgAttribRange(ScanAttribRange* range);
VZ_EXPORT int VZ_CALL Fp_SetImgAttrib(ScanImageAttrib* attrib);
VZ_EXPORT int VZ_CALL Fp_AutoAdjust(int mode);
VZ_EXPORT int VZ_CALL Fp_GetUserSpace(void);
/* offset and length 0..65535. */
VZ_EXPORT int VZ_CALL Fp_WriteUserData(const unsigned char* buffer, int offset, int length);
VZ_EXPORT int VZ_CALL Fp_ReadUserData(unsigned char* buffer, int offset, int length);
VZ_EXPORT int VZ_CALL Fp_GetProductInfo(ScanProductInfo* info);
VZ_EXPORT int VZ_CALL Fp_ShowAdjDialog(int reserved);
VZ_EXPORT int VZ_CALL Fp_ShowAdjDialog1(int reserved1, int reserved2);
VZ_EXPORT int VZ_CALL Fp_AccessImageSize(int* x, int* y, int* width, int* height, int read);

/* ---- Capture, display and callbacks ------------------------------------------- */
/* mode 0..3 a roll mode, SCANWIRE_ROLL_QUERY or SCANWIRE_ROLL_OFF. */
VZ_EXPORT int VZ_CALL Fp_SetRollMode(int mode);
/* Waits up to 1000 ms for a frame not yet taken and copies it (or the rect of it). */
VZ_EXPORT int VZ_CALL Fp_GetImage(const ScanwireRect* rect, unsigned char* buffer);
/* pixels: width x height bytes, top row first; fileName UTF-8. */
VZ_EXPORT int VZ_CALL Fp_SaveImage(int format, int width, int height, const unsigned char* pixels,
                                   const char* fileName);
VZ_EXPORT int VZ_CALL Fp_SetCallback(Fp_FrameCallback callback);
VZ_EXPORT int VZ_CALL Fp_SetDrawImageCallback(Fp_DrawCallback callback);
VZ_EXPORT int VZ_CALL Fp_SetWindow(VzWindowId window, const ScanwireRect* rect);
/* entries: count 4-byte entries (blue, green, red, reserved), count 1..256. */
VZ_EXPORT int VZ_CALL Fp_ChangePalette(const unsigned char* entries, int count);

/* ---- Further exports ---------------------------------------------------------- */
VZ_EXPORT int VZ_CALL GetRecordExe(void* reserved1, void* reserved2, void* reserved3);
/* block: ZEVA_DEFAULT_ATTR_SIZE bytes; which non-zero: factory set. */
VZ_EXPORT int VZ_CALL Fp_GetDefaultAttr(unsigned char* block, int which);
VZ_EXPORT int VZ_CALL Fp_SetDefaultAttr(const unsigned char* block, int which);
VZ_EXPORT int VZ_CALL Fp_AccessSensorWindow(int* x, int* y, int* width, int* height, int read);
/* block: ZEVA_HARDWARE_INFO_SIZE bytes. */
VZ_EXPORT int VZ_CALL Fp_GetHardwareInfo(unsigned char* block);
VZ_EXPORT int VZ_CALL Fp_UpdateFirmware(const unsigned char* image, int length);
VZ_EXPORT int VZ_CALL Fp_ReadReserved(unsigned char* buffer, int offset, int length);
VZ_EXPORT int VZ_CALL Fp_WriteReserved(const unsigned char* buffer, int offset, int length);

#ifdef __cplusplus
}
#endif

#endif
