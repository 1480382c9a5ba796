// Dialog 143: record folder and client group, web server, scanner model.
#pragma once

#include "app/core/settings_form.h"

#include <QDialog>

#include <memory>

namespace Ui { class SettingsDialog; }

class CDlgPara : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPara(const vz::app::AppSettings& settings, QWidget* parent = nullptr);
    ~CDlgPara() override;

    // After OK: the values the operator chose, for the caller to store.
    const vz::app::SettingsForm& chosen() const { return chosen_; }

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
    vz::app::SettingsForm chosen_;
    QString areaName_, maskPath_;
};
