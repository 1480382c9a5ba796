#include "app/ui/settings_dialog.h"

#include "app/core/settings_form.h"
#include "platform/profile.h"
#include "platform/uiservices.h"

#include "ui_settings_dialog.h"

#include <filesystem>

using namespace vz::app;

CDlgPara::CDlgPara(const AppSettings& settings, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SettingsDialog>()), programFolder_(settings.programFolder)
{
    ui_->setupUi(this);
    const auto [host, port] = settings.mainServer();
    ui_->storageFolderEdit->setText(QString::fromStdString(settings.recordRoot));
    fillClientGroups(ui_->storageFolderEdit->text());
    ui_->clientGroupCombo->setCurrentText(QString::fromStdString(settings.recordPrefix));
    ui_->serverEdit->setText(QString::fromStdString(host));
    ui_->portSpinBox->setValue(std::atoi(port.c_str()));
    for (const ScannerModel& model : kScannerModels)
        ui_->scannerList->addItem(QString::fromUtf8(model.name));
    ui_->scannerList->setCurrentIndex(scannerModelRow(QString::fromStdString(settings.scannerSetting)));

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
    const QString storage = ui_->storageFolderEdit->text();
    const QString group = ui_->clientGroupCombo->currentText();
    const int row = std::max(0, ui_->scannerList->currentIndex());
    if (const auto message = checkSettingsSave(storage, group)) {
        vz::uiServices().messageBox(this, *message, QStringLiteral("Vidazo"), vz::MessageButtons::Ok,
                                    vz::MessageIcon::Warning);
        return;
    }
    storage_ = storage;
    group_ = group;
    scanner_ = QString::number(kScannerModels[static_cast<std::size_t>(row)].id);
    server_ = ui_->serverEdit->text();
    port_ = ui_->portSpinBox->value();
    if (storage_.isEmpty() || group_.isEmpty()) {
        vz::uiServices().messageBox(this, QStringLiteral("参数不能为空!"), QStringLiteral("Vidazo"),
                                    vz::MessageButtons::Ok, vz::MessageIcon::Warning);
        return;
    }
    accept();
}

void CDlgPara::store(AppSettings& settings) const
{
    const auto& file = settings.settingsFile;
    vz::writeProfileString(file, kConfigSection, "档案目录", storage_.toStdString());
    vz::writeProfileString(file, kConfigSection, "档案前缀", group_.toStdString());
    vz::writeProfileString(file, kConfigSection, "指纹仪", scanner_.toStdString());
    vz::writeProfileString(file, kParamSection, "IP", server_.toStdString());
    vz::writeProfileString(file, kParamSection, "端口", std::to_string(port_));
    settings.readServerSettings();
    settings.readDeviceSettings();
}

void CDlgPara::SetCaptureAreaName(const QString& areaName)
{
    areaName_ = areaName;
    setWindowTitle(areaName);
    maskPath_ = QString::fromStdString(
        (programFolder_ / "Appdata" / "images" / "masks" / (areaName.toStdString() + ".png")).string());
}
