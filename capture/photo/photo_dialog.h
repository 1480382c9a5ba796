// Dialog 130 "摄像头": the live preview beside the photo taken, the area buttons of
// the current tab and the walk from one area to the next. The work is done by
// PhotoSession; this class binds it to the controls, the camera and the timers.
#pragma once

#include "app/core/capture_dialog_factory.h"
#include "capture/photo/photo_session.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace Ui { class PhotoDialog; }
class CMyButton;

namespace vz::capture {
class CCameraDS;
class PreviewWorker;
} // namespace vz::capture

struct PhotoDialogSetup {
    vz::capture::PhotoSessionSetup session;
    std::string cameraSetting = "1";   // "0": no choice, the first camera
};

class CDlgVideo : public QDialog {
    Q_OBJECT
public:
    // Chooses a camera index (-1: none) before the dialog shows.
    using CameraChooser = std::function<int(vz::capture::CCameraDS&, QWidget*)>;

    CDlgVideo(const vz::capture::PhotoRequest& request, PhotoDialogSetup setup,
              vz::capture::CCameraDS& camera, QWidget* parent = nullptr);
    ~CDlgVideo() override;

    void setCameraChooser(CameraChooser chooser) { chooser_ = std::move(chooser); }
    // Opening with the camera: false when no camera was chosen, and the dialog
    // must end with Cancel. A camera that does not open leaves it without preview.
    bool OpenCamera();
    // OpenCamera, then modal; true for OK, which follows at least one save.
    bool run();

    void TakePhoto();
    void SavePhoto();
    // The walk timer's step after a save.
    void WalkOn();

    vz::capture::PhotoSession& session() { return session_; }
    Ui::PhotoDialog& ui() { return *ui_; }
    bool previewRunning() const;
    QTimer& walkTimer() { return walkTimer_; }

    // Every end stops the preview and closes the camera; the result is OK once a
    // photo was saved.
    void done(int result) override;

private:
    std::array<CMyButton*, 8> areaButtons() const;
    void showArea();
    void startPreview();
    void finish();
    void stopPreview();
    void showHelp();

    std::unique_ptr<Ui::PhotoDialog> ui_;
    vz::capture::PhotoSession session_;
    std::string cameraSetting_;
    vz::capture::CCameraDS& camera_;
    CameraChooser chooser_;
    std::unique_ptr<vz::capture::PreviewWorker> worker_;
    std::atomic<bool> framePending_{false};
    QTimer walkTimer_;
    bool ended_ = false;
};
