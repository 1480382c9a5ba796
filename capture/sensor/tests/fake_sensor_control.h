/* What the tests script in the fake sensor library (libogf.so built from
   fake_sensor.cpp): frames from memory or files played in order by the fake's own frame
   thread, a hold that keeps a read blocked, and a trace of the calls it received.
   Without a script the fake has no device: OGF_Open fails. */
#ifndef FAKE_SENSOR_CONTROL_H
#define FAKE_SENSOR_CONTROL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets frames, hold, trace and counters; `openResult` is what OGF_Open returns. */
typedef void (*FAKE_OGF_Reset_Fn)(int openResult);
/* Queues `count` copies of a frame. A null `pixels` queues a frame of that size
   filled with 128 (for sizes the reader must refuse); width 0 queues failed reads. */
typedef void (*FAKE_OGF_QueueFrame_Fn)(const unsigned char* pixels, int width, int height,
                                       int count);
/* Queues the raw bytes of a file as one frame; 0 when the file has not width x height bytes. */
typedef int (*FAKE_OGF_QueueFrameFile_Fn)(const char* path, int width, int height, int count);
/* The frame played once the queue is empty (at first: a blank 640 x 480 frame). */
typedef void (*FAKE_OGF_SetIdleFrame_Fn)(const unsigned char* pixels, int width, int height);
/* While held, no frame is delivered and OGF_ReadImage blocks. */
typedef void (*FAKE_OGF_Hold_Fn)(int held);
/* 1 as soon as a read waits in the hold, 0 after `timeoutMs`. */
typedef int (*FAKE_OGF_WaitBlocked_Fn)(int timeoutMs);
/* 1 as soon as every queued frame has been read, 0 after `timeoutMs`. */
typedef int (*FAKE_OGF_WaitQueueRead_Fn)(int timeoutMs);
typedef int (*FAKE_OGF_FramesRead_Fn)(void);
/* The calls other than reads, one word each, blank-separated ("create open(0,1) ...");
   "FAULT:..." words mark calls made while a read was still running or after close. */
typedef int (*FAKE_OGF_Trace_Fn)(char* text, int capacity);

#ifdef __cplusplus
}
#endif

#endif
