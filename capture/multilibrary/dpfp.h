/* The three fingerprint libraries of scanner setting 2 (DPFPApi, dpHFtrEx, dpHMatch), as the
   multi-library capture dialog calls them. Plain C. The acquisition's window messages become
   calls of an event handler on the library's own thread. */
#ifndef VZ_DPFP_H
#define VZ_DPFP_H

#define DPFPAPI_FILE_NAME  "libdpfpapi.so"
#define DPHFTREX_FILE_NAME "libdphftrex.so"
#define DPHMATCH_FILE_NAME "libdphmatch.so"

/* Results: 0 success, anything else a failure. */
#define DPFP_OK 0

/* Event codes handed to the event handler; the data of a sample event is the sample. */
#define DPFP_EVENT_SAMPLE_READY 1

/* The acquisition's arguments as the dialog gives them. */
#define DPFP_PRIORITY_NORMAL 2
#define DPFP_SAMPLE_OPTIONS  4
#define DPFP_EVENT_MESSAGE   1025

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long DPFPAcquisition;
typedef void* FXContext;
typedef void* MCContext;

/* The subject of an acquisition; all zero: any. */
typedef struct DPFPSubject {
    unsigned char id[16];
} DPFPSubject;

typedef struct MCSettings {
    int numPreRegFeatures;  /* feature sets needed for one enrolment template */
} MCSettings;

/* data is valid only during the call. */
typedef void (*DPFPEventProc)(void* context, unsigned int message, int event, const unsigned char* data,
                              unsigned int size);

typedef int (*DPFPInitFn)(void);
typedef int (*DPFPCreateAcquisitionFn)(int priority, const DPFPSubject* subject, int options,
                                       DPFPEventProc handler, void* context, unsigned int message,
                                       DPFPAcquisition* acquisition);
typedef int (*DPFPStartAcquisitionFn)(DPFPAcquisition acquisition);
typedef int (*DPFPStopAcquisitionFn)(DPFPAcquisition acquisition);
/* No event handler call is running or will come for it once this returns. */
typedef int (*DPFPDestroyAcquisitionFn)(DPFPAcquisition acquisition);
/* A null bitmap asks for the size; otherwise *size is the capacity in and the bytes written out.
   The bitmap is a whole BMP file in memory. */
typedef int (*DPFPConvertSampleToBitmapFn)(const unsigned char* sample, unsigned int sampleSize,
                                           unsigned char* bitmap, unsigned int* size);

typedef int (*FX_initFn)(void);
typedef int (*FX_createContextFn)(FXContext* context);
typedef int (*FX_closeContextFn)(FXContext context);

typedef int (*MC_initFn)(void);
typedef int (*MC_createContextFn)(MCContext* context);
typedef int (*MC_getSettingsFn)(MCContext context, MCSettings* settings);
typedef int (*MC_closeContextFn)(MCContext context);

#ifdef __cplusplus
}
#endif

#endif
