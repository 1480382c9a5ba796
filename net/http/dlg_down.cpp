#include "net/http/dlg_down.h"

#include "net/http/http_socket.h"
#include "platform/uiservices.h"
#include "ui_download_dialog.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

constexpr const char* kCancel = "取消下载";
constexpr const char* kRetry = "重新下载";
constexpr const char* kOpen = "打开文件";

// The socket client reports from the worker thread; the box is shown on the
// interface thread.
void InstallSocketReporter() {
    CHttpSocket::SetErrorReporter([](const std::string& text) {
        QString message = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [message] { vz::uiServices().messageBox(nullptr, message, QStringLiteral("错误")); },
            Qt::QueuedConnection);
    });
}

}  // namespace

CDlgDown::CDlgDown(const QString& url, const QString& localPath, QWidget* parent, int receiveTimeoutMs)
    : QDialog(parent), ui_(std::make_unique<Ui::CDlgDown>()), url_(url), localPath_(localPath),
      receiveTimeoutMs_(receiveTimeoutMs) {
    ui_->setupUi(this);
    InstallSocketReporter();
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &CDlgDown::onTimer);
    connect(ui_->actionButton, &QPushButton::clicked, this, &CDlgDown::onActionButton);
    connect(ui_->backButton, &QPushButton::clicked, this, &CDlgDown::reject);
    startDownload();
}

CDlgDown::~CDlgDown() {
    job_.cancel();
    job_.wait();
}

void CDlgDown::startDownload() {
    success_ = false;
    ui_->progressBar->setValue(0);
    ui_->percentLabel->setText(QStringLiteral("0%"));
    ui_->resultLabel->clear();
    ui_->actionButton->setText(kCancel);
    ui_->actionButton->setEnabled(true);
    ui_->backButton->setEnabled(false);
    job_.start(url_.toStdString(), localPath_.toStdString(), receiveTimeoutMs_);
    timer_.start();
}

void CDlgDown::onTimer() {
    int percentage = job_.percentage();
    ui_->progressBar->setValue(percentage);
    ui_->percentLabel->setText(QStringLiteral("%1%").arg(percentage));
    if (!job_.running()) finish();
}

void CDlgDown::finish() {
    timer_.stop();
    job_.wait();
    vz::http::DownloadResult result = job_.result();
    success_ = result.success;
    if (!result.message.empty() || job_.percentage() != 100) {
        ui_->resultLabel->setText(QString::fromStdString(result.message));
        ui_->actionButton->setText(kRetry);
    } else {
        ui_->actionButton->setText(kOpen);
    }
    ui_->actionButton->setEnabled(true);
    ui_->backButton->setEnabled(true);
}

void CDlgDown::onActionButton() {
    QString caption = ui_->actionButton->text();
    if (caption == kRetry) startDownload();
    else if (caption == kOpen) vz::uiServices().shellOpen(localPath_);
    else job_.cancel();
}

void CDlgDown::reject() {
    if (job_.running()) return;
    QDialog::reject();
}
