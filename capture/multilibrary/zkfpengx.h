/* The fingerprint engine control of scanner settings 1 and 4, as a plain C library in place
   of the ActiveX control: the control is created, driven by dispatch identifier, and calls
   back when it has an image. Found by file name like the other outside libraries. */
#ifndef VZ_ZKFPENGX_H
#define VZ_ZKFPENGX_H

#define ZKFPENGX_FILE_NAME "libzkfpengx.so"

/* Dispatch identifiers the capture dialog uses. */
#define ZKFPENGX_DISPID_PREPARE       9   /* method, no argument */
#define ZKFPENGX_DISPID_INIT_ENGINE   26  /* method; non-zero result on failure */
#define ZKFPENGX_DISPID_SAVE_BITMAP   22  /* method; argument: the file to write (UTF-8 path) */
#define ZKFPENGX_DISPID_IMAGE_HEIGHT  52  /* properties; the control's own meaning beyond the */
#define ZKFPENGX_DISPID_IMAGE_WIDTH   53  /* values the dialog sets */

/* Events of the control. */
#define ZKFPENGX_EVENT_IMAGE_RECEIVED 1

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZKFPEngXControl ZKFPEngXControl;

/* Called on a thread of the control's own. */
typedef void (*ZKFPEngX_EventProc)(void* context, int event);

typedef ZKFPEngXControl* (*ZKFPEngX_CreateControlFn)(void);
/* No event handler call is running or will come once this returns. */
typedef void (*ZKFPEngX_DestroyControlFn)(ZKFPEngXControl* control);
typedef int (*ZKFPEngX_SetEventHandlerFn)(ZKFPEngXControl* control, ZKFPEngX_EventProc handler,
                                          void* context);
/* A method: `text` its string argument (or null); its result in *result. 0 when dispatched. */
typedef int (*ZKFPEngX_InvokeFn)(ZKFPEngXControl* control, int dispid, const char* text, long* result);
typedef int (*ZKFPEngX_PutPropertyFn)(ZKFPEngXControl* control, int dispid, long value);

#ifdef __cplusplus
}
#endif

#endif
