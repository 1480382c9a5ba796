/* The two libraries of scanner settings 6 and 7: the capture library (ID_FprCap), reached
   through the live-scan names of livescan_table.h, and its control library (ID_Fpr). Any
   library with the live-scan names can stand in for the capture library. Plain C. */
#ifndef VZ_ID_FPR_H
#define VZ_ID_FPR_H

#include "livescan_table.h"

#define ID_FPRCAP_FILE_NAME "libid_fprcap.so"
#define ID_FPR_FILE_NAME    "libid_fpr.so"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*FP_BeginFn)(void);  /* 1 on success */
typedef int (*FP_EndFn)(void);

#ifdef __cplusplus
}
#endif

#endif
