// Dialog 143: record folder and client group, web server, scanner model.
#pragma once

#include "app/core/app_settings.h"

#include <QDialog>

#include <memory>

namespace Ui { class SettingsDialog; }

class CDlgPara : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPara(const vz::app::AppSettings& settings, QWidget* parent = nullptr);
    ~CDlgPara() override;

    // After OK: the values the operator chose.
    QString storageFolder() const { return storage_; }
    QString clientGroup() const { return group_; }
    QString scannerSetting() const { return scanner_; }
    QString server() const { return server_; }
    int port() const { return port_; }

    // Writes the chosen values to the settings file and rereads what depends on them.
    void store(vz::app::AppSettings& settings) const;

    // Names the capture area the dialog belongs to and the mask image of that area.
    void SetCaptureAreaName(const QString& areaName);
    QString captureAreaName() const { return areaName_; }
    QString maskImagePath() const { return maskPath_; }

    Ui::SettingsDialog& ui() { return *ui_; }
    void save();

private:
    void fillClientGroups(const QString& folder);
    void chooseFolder();
    void installDriver();

    std::unique_ptr<Ui::SettingsDialog> ui_;
    std::filesystem::path programFolder_;
    QString storage_, group_, scanner_, server_;
    int port_ = 80;
    QString areaName_, maskPath_;
};
