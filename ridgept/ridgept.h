/* Singular-point interface of libridgept.so. */
#ifndef RIDGEPT_H
#define RIDGEPT_H

#include "vz_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* image: width x height 8-bit grey pixels, top-down. Finds the cores and deltas and
   returns the number of cores (0..2); with one or two cores *column receives the x and
   *row the y of the core (the upper one of two). Outputs are untouched otherwise.
   Returns -1 for a null argument or an image size outside 32..4096 on a side. */
VZ_EXPORT int VZ_CALL GetSglPosition(const unsigned char* image, int width, int height, int* column, int* row);

#ifdef __cplusplus
}
#endif

#endif
