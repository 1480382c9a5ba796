// The grab exports: thin functions over the frame pipeline.
#include "scancore/driver/frame_pipeline.h"

using namespace scancore;

extern "C" {

// Delivers exactly the capture window: width x height bytes.
VZ_EXPORT int VZ_CALL LIVESCAN_GetFPRawData(int ch, unsigned char* image) {
    return record(deliverCaptureWindow(ch, image));
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetFPBmpDataEx(int ch, unsigned char* bitmap, int width, int height) {
    // 2 and 3 tell where the cut was placed: they are no failures to keep.
    const int rc = deliverBitmap(ch, bitmap, width, height);
    return rc < 0 ? fail(rc) : rc;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetFPBmpData(int ch, unsigned char* bitmap) {
    const CaptureWindow w = session().captureWindow;
    int rc = (w.width < 400 && w.height < 400) ? LIVESCAN_GetFPBmpDataEx(ch, bitmap, w.width, w.height)
                                               : LIVESCAN_GetFPBmpDataEx(ch, bitmap, 400, 400);
    return rc > 0 ? LIVESCAN_SUCCESS : rc;
}

VZ_EXPORT int VZ_CALL LIVESCAN_GetFPRawDataEx(int ch, unsigned char* data, int x, int y, int width, int height) {
    return record(deliverRectangle(ch, data, x, y, width, height));
}

} // extern "C"
