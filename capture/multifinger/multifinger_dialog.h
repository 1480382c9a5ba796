// Dialog 226: the multi-finger scanner's capture station. It walks through the ten
// fingers itself and stores each one in the record, so it always ends as cancelled.
#pragma once

#include "capture/multifinger/multifinger_capture.h"

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <memory>

namespace Ui { class MultiFingerDialog; }
class QToolButton;

class CDlgCapFinger4 : public QDialog, private vz::capture::MultiFingerView {
    Q_OBJECT
public:
    // The device is opened here; a failure has shown its message and leaves the dialog
    // without capture.
    CDlgCapFinger4(vz::capture::MultiFingerSetup setup, QWidget* parent = nullptr);
    ~CDlgCapFinger4() override;

    Ui::MultiFingerDialog& ui() { return *ui_; }
    QToolButton* fingerButton(int index) const;
    const vz::capture::MultiFingerCapture& capture() const { return *capture_; }

    // One step of the capture, as the timer runs it.
    void tick();

    // Every way out (">>" after the last finger, "结束采集", the close box, Escape) ends
    // the acquisition first.
    void done(int result) override;

private:
    void showLiveFrame(const vz::capture::GreyFrame& frame) override;
    void setNextEnabled(bool enabled) override;
    void showFingerName(const QString& name) override;
    void showStoredFile(const std::filesystem::path& file) override;
    void showStoredFrame(const vz::capture::GreyFrame& frame) override;
    void showFingerMarks(const std::array<bool, vz::capture::kFingerCount>& captured,
                         int current) override;
    void setRestartEnabled(bool enabled) override;

    void applyFingerMarks();
    void act(vz::capture::StepResult result);
    void endCapture();

    std::unique_ptr<Ui::MultiFingerDialog> ui_;
    QTimer timer_;
    QIcon doneIcon_;
    QIcon todoIcon_;
    std::array<bool, vz::capture::kFingerCount> captured_{};
    int current_ = -1;
    std::unique_ptr<vz::capture::MultiFingerCapture> capture_;
};
