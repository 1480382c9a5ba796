#include "capture/sensor/sensor_dialog_entry.h"

namespace vz::capture {

std::unique_ptr<CaptureDialog> openSensorDialog(const FingerCaptureRequest&, QWidget*)
{
    return nullptr;
}

} // namespace vz::capture
