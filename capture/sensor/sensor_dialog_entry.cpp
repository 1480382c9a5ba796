#include "capture/sensor/sensor_dialog_entry.h"

#include "app/core/app_settings.h"
#include "capture/sensor/sensor_dialog.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <cstdio>

namespace vz::capture {
namespace {

class SensorDialogRun : public CaptureDialog {
public:
    SensorDialogRun(const FingerCaptureRequest& request, const std::filesystem::path& workImage,
                    int exposure, QWidget* parent)
        : dialog_(request.fingerName, request.areaBasePath, workImage, exposure, parent)
    {
    }
    bool run() override { return dialog_.exec() == QDialog::Accepted; }

private:
    CDlgCapFinger3 dialog_;
};

} // namespace

std::unique_ptr<CaptureDialog> openSensorDialog(const FingerCaptureRequest& request, QWidget* parent)
{
    std::string error;
    const auto work = workFolder(&error);
    if (!work) {
        std::fprintf(stderr, "sensor capture: no work folder: %s\n", error.c_str());
        return nullptr;
    }
    const int exposure = profileInt(app::appSettings().settingsFile, app::kConfigSection,
                                    "指纹仪5", kDefaultExposure);
    return std::make_unique<SensorDialogRun>(request, *work / "Finger.bmp", exposure, parent);
}

} // namespace vz::capture
