// The mail dialog (dialog 190, "发送邮件"): the operator confirms the mail
// settings and the record goes out as a zip attachment. The sending runs on a
// worker; the dialog stays usable and does not close until it has ended.
#pragma once

#include "net/mail_dialog/record_mailer.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

namespace Ui { class MailDialog; }

class CDlgMail : public QDialog {
    Q_OBJECT
public:
    // `temporaryRoot` is a private folder that receives the archive's folder.
    CDlgMail(std::string recordName, std::filesystem::path recordFolder, std::filesystem::path settingsFile,
             std::filesystem::path temporaryRoot, QWidget* parent = nullptr);
    ~CDlgMail() override;

    Ui::MailDialog& ui() { return *ui_; }
    bool sending() const { return mailer_.running() || waitCursor_; }
    // Tests trust their own certificate authority.
    void setExtraCaFile(std::string file) { extraCaFile_ = std::move(file); }

public slots:
    void accept() override;  // OK: stores the settings and sends; the dialog stays open
    void reject() override;  // Cancel, Escape, the close button: deferred while sending

signals:
    void sendingFinished(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showStatus(const QString& text, bool finished);

    std::unique_ptr<Ui::MailDialog> ui_;
    std::string recordName_;
    std::filesystem::path recordFolder_, settingsFile_, temporaryRoot_;
    std::string extraCaFile_;
    vz::mail::RecordMailer mailer_;
    bool waitCursor_ = false;
    bool closeRequested_ = false;
};
