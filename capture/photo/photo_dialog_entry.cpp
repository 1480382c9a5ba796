/*
 * Wraps the photo dialog as a CaptureDialog for the factory. Creating the wrapper opens nothing;
 * its run() builds the dialog and returns its result.
 */
#include "capture/photo/photo_dialog_entry.h"

#include "app/core/app_settings.h"
#include "capture/photo/camera_ds.h"
#include "capture/photo/photo_dialog.h"
#include "capture/photo/v4l2_camera_backend.h"

namespace vz::capture {
namespace {

// One camera object for the whole program; each photo dialog closes it when it ends.
CCameraDS& programCamera()
{
    // Dialogs hold the camera by reference, and a static outlives each of them.
    static CCameraDS camera(std::make_unique<V4l2CameraBackend>());
    return camera;
}

class PhotoDialogRun : public CaptureDialog {
public:
    PhotoDialogRun(const PhotoRequest& request, QWidget* parent) : request_(request), parent_(parent) {}

    bool run() override
    {
        // Read at each run, so later changes count. The work and record folders stay empty here,
        // and the dialog fills them from the request.
        const app::AppSettings& settings = app::appSettings();
        PhotoDialogSetup setup;
        setup.session.programFolder = settings.programFolder;
        setup.session.settingsFile = settings.settingsFile;
        setup.cameraSetting = settings.cameraSetting;
        CDlgVideo dialog(request_, std::move(setup), programCamera(), parent_);
        return dialog.run();
    }

private:
    // A copy, since the caller's request may be gone before run().
    PhotoRequest request_;
    QWidget* parent_;
};

} // namespace

std::unique_ptr<CaptureDialog> openPhotoDialog(const PhotoRequest& request, QWidget* parent)
{
    return std::make_unique<PhotoDialogRun>(request, parent);
}

} // namespace vz::capture
