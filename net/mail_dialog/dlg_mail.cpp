#include "net/mail_dialog/dlg_mail.h"

#include "net/mail_dialog/mail_settings.h"
#include "platform/uiservices.h"

#include "ui_mail_dialog.h"

#include <QApplication>
#include <QCloseEvent>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

} // namespace

CDlgMail::CDlgMail(std::string recordName, std::filesystem::path recordFolder, std::filesystem::path settingsFile,
                   std::filesystem::path temporaryRoot, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::MailDialog>()), recordName_(std::move(recordName)),
      recordFolder_(std::move(recordFolder)), settingsFile_(std::move(settingsFile)),
      temporaryRoot_(std::move(temporaryRoot))
{
    ui_->setupUi(this);
    connect(ui_->okButton, &QPushButton::clicked, this, &CDlgMail::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &CDlgMail::reject);

    const vz::mail::MailSettings m = vz::mail::readMailSettings(settingsFile_);
    ui_->recipientEdit->setText(q(m.recipient));
    ui_->serverEdit->setText(q(m.server));
    ui_->portEdit->setText(q(m.port));
    ui_->userEdit->setText(q(m.user));
    ui_->passwordEdit->setText(q(m.password));
    ui_->messageEdit->setText(q(m.message));
    ui_->savePasswordCheck->setChecked(!m.password.empty());
}

CDlgMail::~CDlgMail()
{
    // The worker posts to this dialog until it ends.
    mailer_.wait();
    if (waitCursor_)
        QApplication::restoreOverrideCursor();
}

void CDlgMail::accept()
{
    if (sending())
        return;
    const QString caption = windowTitle();
    ui_->statusLabel->clear();
    const auto port = vz::mail::parsePort(s(ui_->portEdit->text().trimmed()));
    if (!port) {
        vz::uiServices().messageBox(this, QStringLiteral("请输入一个介于 1 和 65535 之间的整数。"), caption,
                                    vz::MessageButtons::Ok, vz::MessageIcon::Warning);
        ui_->portEdit->setFocus();
        return;
    }
    vz::mail::MailSettings m;
    m.recipient = s(ui_->recipientEdit->text().trimmed());
    m.server = s(ui_->serverEdit->text().trimmed());
    m.port = std::to_string(*port);
    m.user = s(ui_->userEdit->text().trimmed());
    m.password = s(ui_->passwordEdit->text());
    m.message = s(ui_->messageEdit->text());
    if (m.recipient.empty() || m.server.empty() || m.password.empty() || m.user.empty()) {
        vz::uiServices().messageBox(this, QStringLiteral("请将邮件属性设置完整"), caption,
                                    vz::MessageButtons::Ok, vz::MessageIcon::Warning);
        return;
    }
    std::string error;
    if (!vz::mail::writeMailSettings(settingsFile_, m, ui_->savePasswordCheck->isChecked(), &error))
        vz::uiServices().messageBox(this, QStringLiteral("保存邮件设置失败!\n") + q(error), caption,
                                    vz::MessageButtons::Ok, vz::MessageIcon::Warning);

    vz::mail::RecordMail mail;
    mail.recordName = recordName_;
    mail.recordFolder = recordFolder_;
    mail.recipient = m.recipient;
    mail.server = m.server;
    mail.user = m.user;
    mail.password = m.password;
    mail.message = m.message;
    mail.port = *port;
    mail.security = vz::mail::securityForPort(*port);
    mail.temporaryRoot = temporaryRoot_;
    mail.extraCaFile = extraCaFile_;

    ui_->statusLabel->setText(QStringLiteral("打包,发送邮件（可能需要几分钟）..."));
    ui_->okButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
    mailer_.start(std::move(mail), [this](const std::string& text, bool finished) {
        QMetaObject::invokeMethod(
            this, [this, text = q(text), finished] { showStatus(text, finished); }, Qt::QueuedConnection);
    });
}

void CDlgMail::showStatus(const QString& text, bool finished)
{
    ui_->statusLabel->setText(text);
    if (!finished)
        return;
    mailer_.wait();
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
    ui_->okButton->setEnabled(true);
    emit sendingFinished(text);
    if (closeRequested_)
        QDialog::reject();
}

void CDlgMail::reject()
{
    if (sending()) {
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

void CDlgMail::closeEvent(QCloseEvent* event)
{
    if (sending()) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
