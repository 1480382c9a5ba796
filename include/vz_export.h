/* Export and calling-convention marks shared by every library of the suite. */
#ifndef VZ_EXPORT_H
#define VZ_EXPORT_H

/* Libraries are built with hidden visibility; only what carries this mark is exported. */
#if defined(__GNUC__)
#define VZ_EXPORT __attribute__((visibility("default")))
#else
#define VZ_EXPORT
#endif

/* The interfaces were defined with the callee-cleans convention of 32-bit Windows;
   x86-64 has one convention, so the mark is empty. */
#define VZ_CALL

#ifdef __cplusplus
#define VZ_EXTERN_C extern "C"
#else
#define VZ_EXTERN_C
#endif

/* A window handle that crosses a C interface: an X11 window id. */
typedef unsigned long VzWindowId;
#define VZ_NO_WINDOW ((VzWindowId)0)
#define VZ_INVALID_WINDOW ((VzWindowId)~0UL)

#endif
