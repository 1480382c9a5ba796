// Dialog 164: the live-scan capture of one finger or area. The scanner library draws the
// preview; the roll machine behind it stitches rolled prints into the work image, which
// ">>" takes into the dialog and "保存" stores under the area's name.
#pragma once

#include "capture/livescan/livescan_session.h"

#include <QDialog>

#include <filesystem>
#include <memory>

namespace Ui { class LiveScanDialog; }

class CDlgCapFinger2 : public QDialog {
    Q_OBJECT
public:
    // `areaBasePath`: the work folder and the area name; the dialog saves "<base>_a.bmp" and
    // keeps its work image "Finger.bmp" beside it. Opens the device at once.
    CDlgCapFinger2(const QString& areaName, const QString& existingImage, const QString& areaBasePath,
                   QWidget* parent = nullptr);
    ~CDlgCapFinger2() override;

    Ui::LiveScanDialog& ui() { return *ui_; }
    vz::capture::LiveScanSession& session() { return *session_; }
    std::filesystem::path workImage() const { return workImage_; }

public slots:
    void done(int result) override;  // the device is released before the window goes

private:
    void openDevice();
    void takeWorkImage();
    void save();

    std::unique_ptr<Ui::LiveScanDialog> ui_;
    QString areaName_;
    QString areaBasePath_;
    std::filesystem::path workImage_;
    std::unique_ptr<vz::capture::LiveScanSession> session_;
};
