// LIVESCAN_Setup: the adjust dialog over the open device.
#include "scancore/driver/adjust_dialog.h"
#include "scancore/driver/attributes.h"
#include "scancore/driver/capture.h"

#include <cstdio>

using namespace scancore;

extern "C" VZ_EXPORT int VZ_CALL LIVESCAN_Setup(void) {
    DeviceSession& d = session();
    if (!d.isOpen())
        return fail(LIVESCAN_ERROR_NOT_INITIALIZED);
    if (int rc = channelCheck(d.currentChannel); rc != LIVESCAN_SUCCESS)
        return fail(rc);
    if (currentAttributes().frameRate == 0)
        readAttributes();
    if (!runAdjustDialog()) {
        // Without a display there is no window to show the failure in.
        std::fprintf(stderr, "scancore: the adjust dialog cannot be shown\n");
        return fail(LIVESCAN_ERROR_DEVICE_DENIED);
    }
    return LIVESCAN_SUCCESS;
}
