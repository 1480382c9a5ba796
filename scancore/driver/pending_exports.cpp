// Exports of the preview window, the extended device functions with automatic capture,
// and the image conversions, not built yet: each answers "Function isn't achieved".
#include "livescan.h"
#include "scancore/driver/driver_state.h"

using scancore::fail;

extern "C" {

// Preview window.
VZ_EXPORT int VZ_CALL LIVESCAN_SetBeginVideo(LIVESCAN_BeginVideoProc callback) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_SetEndVideo(LIVESCAN_EndVideoProc callback) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_SetVideoWindow(VzWindowId window) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_SetVideoWindowEx(VzWindowId window, int x, int y, int width, int height) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_CancelSetVideoWindow(int ignored) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_ChangePalette(int first, int count, const unsigned char* palette) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_SaveToFile(const unsigned char* bitmap, int width, int height, const char* fileName, int flags) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }

// Extended device functions and automatic capture.
VZ_EXPORT int VZ_CALL LIVESCAN_AutoBeginCapture(int ch, const char* fileName, int mode, int* quality) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_AutoBeginCaptureMem(int ch, unsigned char* bitmap, int* quality) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_AutoGetFPBmpData(int ch, unsigned char* bitmap, int timeoutMs) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_GetProductInfo(int ch, ScanProductInfo* info) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_GetUserSpace(int ch) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_ReadUserData(int ch, unsigned char* buffer, int offset, int length) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_WriteUserData(int ch, const unsigned char* buffer, int offset, int length) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_ReadReserved(int ch, unsigned char* buffer, int offset, int length) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_WriteReserved(int ch, const unsigned char* buffer, int offset, int length) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_GetDefaultAttr(int ch, unsigned char* block, int which) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_SetDefaultAttr(int ch, const unsigned char* block, int which) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_SetAlg(int ch, const unsigned char* flags) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_GetHardwareInfo(int ch, unsigned char* block) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_GetProductInfo(int ch, ScanProductInfo* info) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_GetUserSpace(int ch) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_ReadUserData(int ch, unsigned char* buffer, int offset, int length) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_WriteUserData(int ch, const unsigned char* buffer, int offset, int length) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_AccessImageSize(int ch, int* x, int* y, int* width, int* height, int read) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_GetFPRawData(int ch, unsigned char* buffer) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_GetFPRawSize(int ch, int* width, int* height) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL ZEVA_UpdateFirmware(int ch, const unsigned char* image, int length) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }

// Image conversions.
VZ_EXPORT int VZ_CALL LIVESCAN_BitmapToWSQ(const unsigned char* bitmap, int ratio, unsigned char* wsq, int* length) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_WSQToBitmap(const unsigned char* wsq, int length, unsigned char* bitmap, int* bitmapLength) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_RawToBmp(const unsigned char* raw, int width, int height, unsigned char* bitmap, int size) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }
VZ_EXPORT int VZ_CALL LIVESCAN_BmpToRaw(const unsigned char* bitmap, int size, unsigned char* raw, int rawSize, int* width, int* height) { return fail(LIVESCAN_ERROR_NOT_IMPLEMENTED); }

} // extern "C"
