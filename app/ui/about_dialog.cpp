#include "app/ui/about_dialog.h"

#include "app/core/app_settings.h"

#include "ui_about_dialog.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutDialog>())
{
    ui_->setupUi(this);
    ui_->iconLabel->setPixmap(QPixmap(QStringLiteral(":/bitmaps/app_icon.png")));
    ui_->versionLabel->setText(QStringLiteral("Vidazo，版本 %1")
                                   .arg(QString::fromStdString(vz::app::AppSettings::versionText())));
}

CAboutDlg::~CAboutDlg() = default;
