#include "capture/sensor/sensor_dialog.h"

#include "app/core/main_controller.h"
#include "platform/text.h"
#include "platform/uiservices.h"

#include "ui_sensor_capture_dialog.h"

#include <QFile>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// The area name was kept in 20 bytes.
constexpr std::size_t kAreaNameCapacity = 20;
constexpr int kStartDelayMs = 1000;

} // namespace

CDlgCapFinger3::CDlgCapFinger3(const QString& areaName, const QString& areaBasePath,
                               const std::filesystem::path& workImage, int exposure,
                               QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SensorCaptureDialog>()),
      areaBasePath_(areaBasePath),
      capture_(std::make_unique<vz::capture::SensorCapture>(
          workImage, exposure, static_cast<vz::capture::SensorCapture::Listener*>(this)))
{
    ui_->setupUi(this);
    ui_->settingsButton->hide();
    const QString name = QString::fromStdString(
        vz::cutUtf8ForGbkCapacity(areaName.toStdString(), kAreaNameCapacity));
    setWindowTitle(name);
    ui_->areaLabel->setText(name);
    ui_->takenPicture->LoadFileData(areaFile());
    ui_->takenPicture->DrawWithMode(CStaticPicture::Stretched, 1);
    connect(ui_->takeButton, &QPushButton::clicked, this, &CDlgCapFinger3::take);
    connect(ui_->saveButton, &QPushButton::clicked, this, &CDlgCapFinger3::save);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CDlgCapFinger3::~CDlgCapFinger3()
{
    // The workers call back into this dialog: they end before any member goes.
    capture_->close();
}

int CDlgCapFinger3::exec()
{
    if (capture_->open(this))
        QTimer::singleShot(kStartDelayMs, this, [this] { capture_->start(); });
    return QDialog::exec();
}

void CDlgCapFinger3::done(int result)
{
    capture_->close();
    QDialog::done(result);
}

void CDlgCapFinger3::stitched(int, bool)
{
    // Mosaic worker: the picture is loaded on the interface thread; the call is dropped
    // if the dialog is gone by then.
    QMetaObject::invokeMethod(this, &CDlgCapFinger3::showWorkImage, Qt::QueuedConnection);
}

void CDlgCapFinger3::showWorkImage()
{
    ui_->stitchedPicture->LoadFileData(QString::fromStdString(capture_->workImage().string()));
    ui_->stitchedPicture->DrawWithMode(CStaticPicture::Stretched, 1);
}

void CDlgCapFinger3::take()
{
    ui_->takenPicture->LoadFileData(QString::fromStdString(capture_->workImage().string()));
    ui_->takenPicture->DrawWithMode(CStaticPicture::Stretched, 1);
    // Nothing to store until a stitched print has been taken.
    ui_->saveButton->setEnabled(!ui_->takenPicture->IsEmpty());
}

void CDlgCapFinger3::save()
{
    // The main window copies the area file into the record after OK: it is written whole
    // under another name first, and OK is given only when it is in place.
    const QString target = areaFile();
    const QString temp = target + QStringLiteral(".part") + QString::number(::getpid());
    std::error_code ec;
    const bool written = ui_->takenPicture->SaveFileData(temp) > 0;
    if (written)
        std::filesystem::rename(temp.toStdString(), target.toStdString(), ec);
    if (!written || ec) {
        QFile::remove(temp);
        vz::uiServices().messageBox(this, QStringLiteral("保存失败!\n") + target,
                                    vz::app::appCaption(), vz::MessageButtons::Ok,
                                    vz::MessageIcon::Warning);
        return;
    }
    accept();
}
