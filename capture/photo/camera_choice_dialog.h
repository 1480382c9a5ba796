// Dialog 161 "选择摄像头": the operator picks one of the attached cameras by name.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui { class CameraChoiceDialog; }

namespace vz::capture { class CCameraDS; }

class CDlgEnumCap : public QDialog {
    Q_OBJECT
public:
    CDlgEnumCap(vz::capture::CCameraDS& camera, QWidget* parent = nullptr);
    ~CDlgEnumCap() override;

    // With exactly one camera the dialog ends with OK and index 0 without showing.
    int exec() override;
    // The chosen camera: 0 before any choice, -1 after Cancel.
    int index() const { return index_; }
    Ui::CameraChoiceDialog& ui() { return *ui_; }

    void accept() override;
    void reject() override;

private:
    std::unique_ptr<Ui::CameraChoiceDialog> ui_;
    int index_ = 0;
};
