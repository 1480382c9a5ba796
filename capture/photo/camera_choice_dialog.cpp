#include "capture/photo/camera_choice_dialog.h"

#include "capture/photo/camera_ds.h"
#include "platform/text.h"

#include "ui_camera_choice_dialog.h"

namespace {

constexpr std::size_t kNameCapacity = 128;

} // namespace

CDlgEnumCap::CDlgEnumCap(vz::capture::CCameraDS& camera, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CameraChoiceDialog>())
{
    ui_->setupUi(this);
    ui_->hiddenLabel->hide();
    const int count = camera.CameraCount();
    for (int i = 0; i < count; ++i) {
        const auto name = camera.CameraName(i);
        ui_->cameraList->addItem(
            QString::fromStdString(vz::cutUtf8ForGbkCapacity(name.value_or(std::string()), kNameCapacity)));
    }
    connect(ui_->okButton, &QPushButton::clicked, this, &CDlgEnumCap::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &CDlgEnumCap::reject);
}

CDlgEnumCap::~CDlgEnumCap() = default;

int CDlgEnumCap::exec()
{
    if (ui_->cameraList->count() == 1) {
        index_ = 0;
        setResult(Accepted);
        return Accepted;
    }
    return QDialog::exec();
}

void CDlgEnumCap::accept()
{
    index_ = ui_->cameraList->currentIndex();
    QDialog::accept();
}

void CDlgEnumCap::reject()
{
    index_ = -1;
    QDialog::reject();
}
