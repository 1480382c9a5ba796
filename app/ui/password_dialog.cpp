#include "app/ui/password_dialog.h"

#include "app/core/startup_password.h"
#include "platform/uiservices.h"

#include "ui_password_dialog.h"

using vz::app::PasswordChange;

CDlgPwdEdit::CDlgPwdEdit(QWidget* parent, std::optional<std::filesystem::path> file)
    : QDialog(parent), ui_(std::make_unique<Ui::PasswordDialog>()),
      file_(file ? file : vz::app::passwordFile())
{
    ui_->setupUi(this);
    if (file_)
        stored_ = vz::app::readPasswordRecord(*file_);
    connect(ui_->okButton, &QPushButton::clicked, this, &CDlgPwdEdit::apply);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CDlgPwdEdit::~CDlgPwdEdit() = default;

void CDlgPwdEdit::apply()
{
    const PasswordChange change = vz::app::checkPasswordChange(
        ui_->oldPasswordEdit->text().toStdString(), ui_->newPasswordEdit->text().toStdString(),
        ui_->confirmPasswordEdit->text().toStdString(), stored_);
    auto error = [this](const QString& text) {
        vz::uiServices().messageBox(this, text, QStringLiteral("错误"), vz::MessageButtons::Ok,
                                    vz::MessageIcon::Error);
    };
    using O = PasswordChange::Outcome;
    switch (change.outcome) {
    case O::Mismatch: error(QStringLiteral("两次密码输入不一致!")); return;
    case O::TooShort: error(QStringLiteral("密码短了点，再输长点!")); return;
    case O::SameAsOld:
        error(QStringLiteral("原密码和新密码相同，换一个!"));
        ui_->newPasswordEdit->setFocus();
        return;
    case O::WrongOld: error(QStringLiteral("原密码错误!")); return;
    case O::Cleared:
    case O::Set: break;
    }
    if (!file_ || !vz::app::writePasswordRecord(*file_, change.record))
        return;
    stored_ = change.record;
    vz::uiServices().messageBox(this,
                                change.outcome == O::Cleared ? QStringLiteral("清除密码成功!")
                                                             : QStringLiteral("设置密码成功!"),
                                QStringLiteral("提示"), vz::MessageButtons::Ok,
                                vz::MessageIcon::Information);
    accept();
}
