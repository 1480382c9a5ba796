/* What the tests' fake multi-finger scanner library (built as libgbmsapi.so beside the
   test programs) offers besides the scanner functions: a script of results, events and
   blocks, and a record of the calls made to it. */
#ifndef FAKE_GBMS_CONTROL_H
#define FAKE_GBMS_CONTROL_H

#include "vz_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Back to one attached device, no options or features, both statuses ready, empty
   script and record. Waits for a running event thread first. */
VZ_EXPORT void GbmsFake_Reset(void);
VZ_EXPORT void GbmsFake_SetDeviceCount(int count);
VZ_EXPORT void GbmsFake_SetOptions(unsigned int options);
VZ_EXPORT void GbmsFake_SetFeatures(unsigned int features);
VZ_EXPORT void GbmsFake_SetStatus(unsigned char scanner, unsigned char screen);
/* The next call of `function` (its name without "GBMSAPI_") returns `code`. */
VZ_EXPORT void GbmsFake_QueueResult(const char* function, int code);
/* One event for the acquisitions to deliver, in order, from the library's own thread.
   `frame` (copied, `frameBytes` long, may be null) is handed over with the width and
   height given, true or not. An acquisition ends after event 8 or 16. */
VZ_EXPORT void GbmsFake_QueueEvent(unsigned int eventCode, const unsigned char* frame, int frameBytes,
                                   int width, int height, unsigned int frameFlags, int resolution,
                                   int quality);
/* The event thread blocks, as in a capture that waits for a finger, until the
   acquisition is stopped; it then takes `lingerMs` more and delivers one last frame
   event before it ends. */
VZ_EXPORT void GbmsFake_QueueBlock(int lingerMs);
/* Waits until `count` events in all have been delivered, or the thread blocks; 1 when
   that happened within `timeoutMs`. */
VZ_EXPORT int GbmsFake_WaitDelivered(int count, int timeoutMs);
VZ_EXPORT int GbmsFake_WaitBlocking(int timeoutMs);
VZ_EXPORT int GbmsFake_Delivered(void);
VZ_EXPORT int GbmsFake_EventThreadRunning(void);
/* What the callback returned last. */
VZ_EXPORT int GbmsFake_LastCallbackResult(void);
/* The calls made, one per line ("StartAcquisition 16 0 2"). */
VZ_EXPORT const char* GbmsFake_Calls(void);
VZ_EXPORT int GbmsFake_CallCount(const char* function);

/* The fake beep library (libdsbeep.so). */
VZ_EXPORT int DsBeepFake_Count(void);
VZ_EXPORT void DsBeepFake_Reset(void);
VZ_EXPORT int DsBeepFake_LastFrequency(void);
VZ_EXPORT int DsBeepFake_LastDuration(void);

#ifdef __cplusplus
}
#endif

#endif
