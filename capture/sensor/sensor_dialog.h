// Dialog 191: the capture of one finger with the camera-sensor scanner. The stitched
// print grows on the left while the finger rolls; ">>" takes it to the right, "保存"
// stores the taken print as the area's "_a.bmp" file.
#pragma once

#include "capture/sensor/sensor_capture.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui { class SensorCaptureDialog; }

class CDlgCapFinger3 : public QDialog, private vz::capture::SensorCapture::Listener {
    Q_OBJECT
public:
    // `areaBasePath`: the work folder and the area name; the taken print goes to
    // `areaBasePath` + "_a.bmp". The work image lives in `workImage`.
    CDlgCapFinger3(const QString& areaName, const QString& areaBasePath,
                   const std::filesystem::path& workImage, int exposure,
                   QWidget* parent = nullptr);
    ~CDlgCapFinger3() override;

    // Opens the sensor (its message when it cannot) and arms the one-shot start of the
    // capture; then runs the dialog modally.
    int exec() override;
    void done(int result) override;

    vz::capture::SensorCapture& capture() { return *capture_; }
    Ui::SensorCaptureDialog& ui() { return *ui_; }
    QString areaFile() const { return areaBasePath_ + QStringLiteral("_a.bmp"); }

private:
    void stitched(int result, bool written) override;
    void showWorkImage();
    void take();
    void save();

    std::unique_ptr<Ui::SensorCaptureDialog> ui_;
    const QString areaBasePath_;
    std::unique_ptr<vz::capture::SensorCapture> capture_;
};
