#include "app/ui/web_request_binding.h"

#include "net/login/login_url_dialog.h"
#include "net/login/off_thread_post.h"
#include "net/login/remembered_login.h"
#include "net/upload/dlg_progress.h"

#include "ui_main_window.h"

#include <QKeyEvent>

using namespace vz::app;

WebRequestBinding::WebRequestBinding(Ui::MainWindow& ui, QWidget* window, MainController& controller,
                                     AppSettings& settings)
    : QObject(window), ui_(ui), window_(window), controller_(controller), settings_(settings),
      requests_(controller, settings)
{
    requests_.setView(this);
    // Only what the operator types asks the service; loading a record asks through the window.
    connect(ui_.phoneEdit, &QLineEdit::textEdited, this, [this] { requests_.lookUpReportInfo(); });
    connect(ui_.reportNumberEdit, &QLineEdit::textEdited, this, [this] { requests_.lookUpReportInfo(); });
    connect(ui_.phoneEdit, &QLineEdit::editingFinished, this,
            [this] { requests_.phoneEditFinished(ui_.phoneEdit->text()); });
    connect(ui_.reportNumberEdit, &QLineEdit::editingFinished, this,
            [this] { requests_.reportNumberEditFinished(ui_.reportNumberEdit->text()); });
    connect(ui_.uploadButton, &QPushButton::clicked, this, [this] { requests_.uploadRecord(); });
    connect(ui_.viewReportButton, &QPushButton::clicked, this, [this] { requests_.viewReport(); });
    connect(ui_.loginButton, &QPushButton::clicked, this, [this] { requests_.loginCommand(); });
    ui_.phoneEdit->setMaxLength(static_cast<int>(kPhoneLength));
    ui_.reportNumberEdit->setMaxLength(static_cast<int>(kReportNumberLength));
    ui_.phoneEdit->installEventFilter(this);
    ui_.reportNumberEdit->installEventFilter(this);
}

bool WebRequestBinding::eventFilter(QObject* watched, QEvent* event)
{
    // The edit drops a character beyond its length silently: say why.
    if (event->type() == QEvent::KeyPress && (watched == ui_.phoneEdit || watched == ui_.reportNumberEdit)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() && !edit->hasSelectedText() &&
            edit->text().size() >= edit->maxLength()) {
            if (edit == ui_.phoneEdit)
                requests_.phoneEditOverflow();
            else
                requests_.reportNumberEditOverflow();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

WebRequestBinding::~WebRequestBinding()
{
    requests_.setView(nullptr);
}

QString WebRequestBinding::phoneText() { return ui_.phoneEdit->text(); }
QString WebRequestBinding::reportNumberText() { return ui_.reportNumberEdit->text(); }

void WebRequestBinding::setBusyMark(bool busy)
{
    ui_.busyPicture->setProperty("busy", busy);
    ui_.busyPicture->repaint();
}

void WebRequestBinding::setRemarkInfo(const QString& text) { ui_.remarkInfoEdit->setPlainText(text); }
void WebRequestBinding::setUploadEnabled(bool on) { ui_.uploadButton->setEnabled(on); }
void WebRequestBinding::setSaveEnabled(bool on) { ui_.saveButton->setEnabled(on); }
void WebRequestBinding::setViewReportEnabled(bool on) { ui_.viewReportButton->setEnabled(on); }

void WebRequestBinding::setReportEditsEnabled(bool on)
{
    ui_.phoneEdit->setEnabled(on);
    ui_.reportNumberEdit->setEnabled(on);
}

void WebRequestBinding::focusPhone() { ui_.phoneEdit->setFocus(); }

void WebRequestBinding::clearPersonFields()
{
    ui_.nameEdit->clear();
    ui_.ageEdit->clear();
    ui_.addressEdit->clear();
}

void WebRequestBinding::setPersonName(const QString& name) { ui_.nameEdit->setText(name); }
void WebRequestBinding::setSexItem(int item) { ui_.sexCombo->setCurrentIndex(item); }
void WebRequestBinding::setBirthday(const QDate& date) { ui_.birthdayEdit->setDate(date); }
void WebRequestBinding::setAge(const QString& age) { ui_.ageEdit->setText(age); }
void WebRequestBinding::setAddress(const QString& address) { ui_.addressEdit->setText(address); }
QString WebRequestBinding::remarksText() { return ui_.remarksEdit->toPlainText(); }
void WebRequestBinding::setRemarksText(const QString& text) { ui_.remarksEdit->setPlainText(text); }
void WebRequestBinding::setStatusText(const QString& text) { ui_.statusLabel->setText(text); }

bool WebRequestBinding::runLogin()
{
    const auto [host, port] = settings_.mainServer();
    CDlgLoginUrl dialog(host, vz::net::portFromText(port), vz::net::rememberedLoginFile(), window_);
    return dialog.exec() == QDialog::Accepted;
}

bool WebRequestBinding::runUpload(CHttpUpload& upload, const RecordEntry& entry)
{
    CDlgProgress dialog(&upload, window_);
    dialog.nameText = QString::fromStdString(entry.name);
    dialog.idText = QString::fromStdString(entry.number);
    dialog.subfolderText = QString::fromStdString(entry.prefix);
    dialog.workFolder = QString::fromStdString(controller_.workFolder().string());
    const auto [host, port] = settings_.mainServer();
    dialog.host = host;
    dialog.port = vz::net::portFromText(port);
    return dialog.exec() == QDialog::Accepted;
}
