#include "capture/multilibrary/multilibrary_dialog.h"

#include "capture/multilibrary/print_view.h"
#include "capture/multilibrary/source_texts.h"
#include "capture/multilibrary/outside_library.h"

#include "ui_multilibrary_dialog.h"

using vz::capture::CaptureStation;
using vz::capture::kSlots;
using vz::capture::SlotTable;

CDlgCapture::CDlgCapture(const QString& areaName, std::unique_ptr<CaptureStation> station, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::MultiLibraryDialog>()), station_(std::move(station))
{
    ui_->setupUi(this);
    setWindowTitle(areaName);
    ui_->areaLabel->setText(areaName);
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        const QString id = QString::number(kSlots[i].pictureId);
        slotPictures_[i] = findChild<PrintView*>(QStringLiteral("slotPicture_") + id);
        slotButtons_[i] = findChild<QPushButton*>(QStringLiteral("slotButton_") + QString::number(kSlots[i].buttonId));
        connect(slotButtons_[i], &QPushButton::clicked, this, [this, i] { station_->copyToSlot(i); });
    }
    connect(ui_->saveButton, &QPushButton::clicked, this, &CDlgCapture::save);
    connect(ui_->returnButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(station_.get(), &CaptureStation::shownImageChanged, this,
            [this] { ui_->largePicture->setImage(station_->shownImage()); });
    connect(station_.get(), &CaptureStation::slotChanged, this, &CDlgCapture::showSlot);

    station_->open();
    if (station_->usesControlPictureSize())
        ui_->largePicture->setFixedSize(330, 358);
    for (std::size_t i = 0; i < kSlots.size(); ++i)
        showSlot(static_cast<int>(i));
}

CDlgCapture::~CDlgCapture() { station_->close(); }

void CDlgCapture::showSlot(int slot)
{
    const auto& bytes = station_->slotTable().slot(static_cast<std::size_t>(slot)).bytes();
    QImage image;
    if (!bytes.empty())
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
    slotPictures_.at(static_cast<std::size_t>(slot))->setImage(image);
}

void CDlgCapture::save()
{
    switch (station_->save()) {
    case SlotTable::SaveResult::Saved:
        accept();
        return;
    case SlotTable::SaveResult::NothingInSlotA:
        vz::capture::showOperatorMessage(vz::capture::texts::kNothingToSave);
        return;
    case SlotTable::SaveResult::WriteFailed:
        vz::capture::showOperatorError(vz::capture::texts::kSaveFailed, vz::capture::texts::kSaveFailedCaption);
        return;
    }
}

void CDlgCapture::done(int result)
{
    station_->close();
    // The slots hold what is kept; the work folder is uploaded whole, so the last frame goes.
    std::error_code ec;
    std::filesystem::remove(station_->workImage(), ec);
    QDialog::done(result);
}
