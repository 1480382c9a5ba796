#include "net/login/login_url_dialog.h"

#include "net/login/off_thread_post.h"
#include "platform/uiservices.h"

#include "ui_login_url_dialog.h"

#include <QMouseEvent>
#include <QWindow>

CDlgLoginUrl::CDlgLoginUrl(std::string host, unsigned port,
                           std::optional<std::filesystem::path> rememberedFile, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CDlgLoginUrl>()), form_(std::move(rememberedFile)),
      host_(std::move(host)), port_(port)
{
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("用户登录"));
    form_.load();
    ui_->userEdit->setText(QString::fromStdString(form_.user));
    ui_->passwordEdit->setText(QString::fromStdString(form_.password));
    ui_->rememberBox->setChecked(form_.rememberBox);
    connect(ui_->passwordEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { form_.passwordEdited(text.toStdString()); });
    connect(ui_->loginButton, &QPushButton::clicked, this, &CDlgLoginUrl::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &CDlgLoginUrl::reject);
}

CDlgLoginUrl::~CDlgLoginUrl() = default;

void CDlgLoginUrl::accept()
{
    form_.user = ui_->userEdit->text().toStdString();
    if (!form_.passwordIsRememberedHash())
        form_.password = ui_->passwordEdit->text().toStdString();
    form_.rememberBox = ui_->rememberBox->isChecked();
    const auto result = form_.submit(host_, port_);
    switch (result.outcome) {
    case vz::net::LoginForm::Outcome::FocusUser:
        ui_->userEdit->setFocus();
        return;
    case vz::net::LoginForm::Outcome::FocusPassword:
        ui_->passwordEdit->setFocus();
        return;
    case vz::net::LoginForm::Outcome::Refused:
        vz::uiServices().messageBox(this, QString::fromStdString(result.message), windowTitle(),
                                    vz::MessageButtons::Ok, vz::MessageIcon::Warning);
        return;
    case vz::net::LoginForm::Outcome::LoggedIn:
        QDialog::accept();
        return;
    }
}

void CDlgLoginUrl::reject()
{
    if (!vz::net::offThreadPostRunning())
        QDialog::reject();
}

void CDlgLoginUrl::mousePressEvent(QMouseEvent* event)
{
    // The whole dialog is a handle: a press anywhere moves it like its caption.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return;
    }
    QDialog::mousePressEvent(event);
}
