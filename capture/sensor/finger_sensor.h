/* The camera-sensor scanner library (libogf.so): one sensor object opened, tuned and
   read frame by frame. Every function returns 1 on success and 0 on failure unless it
   says otherwise.

   Calling order: OGF_Create; OGF_Open; OGF_SetGain; OGF_SetExposure; OGF_ReadImage
   once per frame; OGF_Close; OGF_Destroy. */
#ifndef FINGER_SENSOR_H
#define FINGER_SENSOR_H

#include "vz_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OgfSensor OgfSensor;

/* The frame the sensor delivers: 8-bit grey, row-major, no row padding. */
#define OGF_FRAME_WIDTH  640
#define OGF_FRAME_HEIGHT 480

/* A new sensor object, not yet open; null when none can be made. */
typedef OgfSensor* (VZ_CALL *OGF_Create_Fn)(void);
/* Opens the device `index`; `preview` and the two window coordinates are passed as
   the maker's sample programs pass them (0, 1, 0.0, 0.0). */
typedef int (VZ_CALL *OGF_Open_Fn)(OgfSensor* sensor, int index, int preview, double x,
                                   double y);
typedef int (VZ_CALL *OGF_SetGain_Fn)(OgfSensor* sensor, int gain);
typedef int (VZ_CALL *OGF_SetExposure_Fn)(OgfSensor* sensor, int exposure);
/* Waits for the next frame and copies it into `buffer` when it fits in `capacity`
   bytes. `width` and `height` receive the frame's size in every case, so a caller can
   tell a frame it cannot take from a failed read. */
typedef int (VZ_CALL *OGF_ReadImage_Fn)(OgfSensor* sensor, unsigned char* buffer, int capacity,
                                        int* width, int* height);
typedef int (VZ_CALL *OGF_Close_Fn)(OgfSensor* sensor);
typedef void (VZ_CALL *OGF_Destroy_Fn)(OgfSensor* sensor);

/* The names the library exports. */
VZ_EXPORT OgfSensor* VZ_CALL OGF_Create(void);
VZ_EXPORT int VZ_CALL OGF_Open(OgfSensor* sensor, int index, int preview, double x, double y);
VZ_EXPORT int VZ_CALL OGF_SetGain(OgfSensor* sensor, int gain);
VZ_EXPORT int VZ_CALL OGF_SetExposure(OgfSensor* sensor, int exposure);
VZ_EXPORT int VZ_CALL OGF_ReadImage(OgfSensor* sensor, unsigned char* buffer, int capacity,
                                    int* width, int* height);
VZ_EXPORT int VZ_CALL OGF_Close(OgfSensor* sensor);
VZ_EXPORT void VZ_CALL OGF_Destroy(OgfSensor* sensor);

#ifdef __cplusplus
}
#endif

#endif
