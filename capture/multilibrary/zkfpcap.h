/* The sensor library of scanner setting 0 (ZKFPCap), as the multi-library capture dialog
   calls it. Plain C. Found by file name: the program folder first, then the default search. */
#ifndef VZ_ZKFPCAP_H
#define VZ_ZKFPCAP_H

#define ZKFPCAP_FILE_NAME "libzkfpcap.so"

/* sensorGetParameterEx codes; the value comes back as a 32-bit little-endian integer at
   the start of the caller's buffer. */
#define ZKFPCAP_PARAMETER_IMAGE_WIDTH  1
#define ZKFPCAP_PARAMETER_IMAGE_HEIGHT 2
#define ZKFPCAP_PARAMETER_SIZE         64
#define ZKFPCAP_VERSION_SIZE           64

#ifdef __cplusplus
extern "C" {
#endif

typedef void* ZKFPCapHandle;

typedef int (*sensorInitFn)(void);                       /* 0 on success */
typedef int (*sensorFreeFn)(void);
typedef ZKFPCapHandle (*sensorOpenFn)(int index);        /* null when it cannot be opened */
typedef int (*sensorCloseFn)(ZKFPCapHandle handle);
typedef int (*sensorGetCountFn)(void);
typedef int (*sensorGetVersionFn)(char* text, int size);
/* Writes at most `length` bytes of one image (rows top first); positive when an image was taken. */
typedef int (*sensorCaptureFn)(ZKFPCapHandle handle, unsigned char* buffer, int length);
typedef int (*sensorGetParameterFn)(ZKFPCapHandle handle, int code);
typedef int (*sensorSetParameterFn)(ZKFPCapHandle handle, int code, int value);
typedef int (*sensorGetParameterExFn)(ZKFPCapHandle handle, int code, unsigned char* value, int size);
typedef int (*sensorSetParameterExFn)(ZKFPCapHandle handle, int code, const unsigned char* value,
                                      int size);

#ifdef __cplusplus
}
#endif

#endif
