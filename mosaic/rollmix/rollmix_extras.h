/* rollmix's exports beside the MOSAIC_* set. */
#ifndef ROLLMIX_EXTRAS_H
#define ROLLMIX_EXTRAS_H

#include "vz_export.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the pointer for adjustment routines and returns it; nothing reads it. */
VZ_EXPORT void *VZ_CALL SetAdjust(void *adjust);

/* Where the outside engine is. Loaded: *state = 1. Not loaded but installed:
   *state = 2. Absent: *state = 0 and the result is 0. Otherwise the result is the
   length of the engine's path, written to path (at most size bytes with the
   terminating zero). state and path may be null. */
VZ_EXPORT int VZ_CALL GetEngineModulePath(char *path, int size, int *state);

/* A stamp word of the kind read from the outside engine; rollmix never sets it. */
VZ_EXPORT extern uint32_t RollEngineStamp;

#ifdef __cplusplus
}
#endif

#endif
