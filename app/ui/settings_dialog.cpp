#include "app/ui/settings_dialog.h"

#include "platform/uiservices.h"

#include "ui_settings_dialog.h"

#include <filesystem>

using namespace vz::app;

CDlgPara::CDlgPara(const AppSettings& settings, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SettingsDialog>()), programFolder_(settings.programFolder)
{
    ui_->setupUi(this);
    const SettingsForm current = SettingsForm::fromSettings(settings);
    ui_->storageFolderEdit->setText(current.storageFolder);
    fillClientGroups(current.storageFolder);
    ui_->clientGroupCombo->setCurrentText(current.clientGroup);
    ui_->serverEdit->setText(current.server);
    ui_->portSpinBox->setValue(current.port);
    for (const ScannerModel& model : kScannerModels)
        ui_->scannerList->addItem(QString::fromUtf8(model.name));
    ui_->scannerList->setCurrentIndex(current.scannerRow);

    connect(ui_->chooseFolderButton, &QPushButton::clicked, this, &CDlgPara::chooseFolder);
    connect(ui_->installDriverButton, &QPushButton::clicked, this, &CDlgPara::installDriver);
    connect(ui_->saveButton, &QPushButton::clicked, this, &CDlgPara::save);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CDlgPara::~CDlgPara() = default;

void CDlgPara::fillClientGroups(const QString& folder)
{
    const QString group = ui_->clientGroupCombo->currentText();
    ui_->clientGroupCombo->clear();
    ui_->clientGroupCombo->addItems(subFolderNames(folder.toStdString()));
    ui_->clientGroupCombo->setCurrentText(group);
}

void CDlgPara::chooseFolder()
{
    const auto folder = vz::uiServices().chooseFolder(this, QStringLiteral("图像保存到..."),
                                                      ui_->storageFolderEdit->text());
    if (!folder)
        return;
    ui_->storageFolderEdit->setText(*folder);
    fillClientGroups(*folder);
}

void CDlgPara::installDriver()
{
    const auto installer = driverInstaller(programFolder_, ui_->scannerList->currentIndex());
    // The makers' installers are programs of another system: the desktop decides
    // what opens them. Nothing is reported when that fails.
    if (installer && std::filesystem::exists(*installer))
        vz::uiServices().shellOpen(QString::fromStdString(installer->string()));
}

void CDlgPara::save()
{
    SettingsForm form;
    form.storageFolder = ui_->storageFolderEdit->text();
    form.clientGroup = ui_->clientGroupCombo->currentText();
    form.scannerRow = std::max(0, ui_->scannerList->currentIndex());
    form.server = ui_->serverEdit->text();
    form.port = ui_->portSpinBox->value();
    if (const auto message = form.save()) {
        vz::uiServices().messageBox(this, *message, QStringLiteral("Vidazo"), vz::MessageButtons::Ok,
                                    vz::MessageIcon::Warning);
        return;
    }
    chosen_ = form;
    accept();
}

void CDlgPara::SetCaptureAreaName(const QString& areaName)
{
    areaName_ = areaName;
    setWindowTitle(areaName);
    maskPath_ = QString::fromStdString(
        (programFolder_ / "Appdata" / "images" / "masks" / (areaName.toStdString() + ".png")).string());
}
