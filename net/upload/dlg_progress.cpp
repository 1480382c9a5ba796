/*
 * Shows one upload in a dialog and turns its outcome into the dialog's result. Showing the dialog
 * arms a single shot that starts the job on its worker thread; from then on a 30 ms timer on the
 * GUI thread copies stage and progress into the widgets until the stage is Done. The action
 * button's text doubles as state: with the cancel label, button and Escape only ask the job to
 * stop, and with the return label they close the dialog.
 */
#include "net/upload/dlg_progress.h"

#include "platform/uiservices.h"

#include "ui_progress_dialog.h"

namespace {

const QString kCancel = QStringLiteral("取消");
const QString kBack = QStringLiteral("返回");

} // namespace

CDlgProgress::CDlgProgress(CHttpUpload* upload, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CDlgProgress>()), job_(*upload)
{
    ui_->setupUi(this);
    ui_->progressBar->setRange(0, 100);
    pollTimer_.setInterval(30);
    connect(&pollTimer_, &QTimer::timeout, this, &CDlgProgress::poll);
    connect(ui_->actionButton, &QPushButton::clicked, this, &CDlgProgress::onButton);
}

CDlgProgress::~CDlgProgress() = default;  // the job cancels and joins

void CDlgProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        QTimer::singleShot(100, this, &CDlgProgress::startUpload);
    }
}

void CDlgProgress::startUpload()
{
    if (closed_)
        return;
    ui_->statusLabel->setText(QStringLiteral("正在压缩..."));
    vz::net::UploadRequest request;
    request.workFolder = workFolder.toStdString();
    request.id = idText.toStdString();
    request.name = nameText.toStdString();
    request.host = host;
    request.port = port;
    job_.start(std::move(request));
    setFocus();
    pollTimer_.start();
}

void CDlgProgress::poll()
{
    using Stage = vz::net::UploadJob::Stage;
    const Stage stage = job_.stage();
    if (cancelAsked_ && stage != Stage::Done)
        job_.cancel();  // a post that was just starting has cleared the flag
    if (stage == Stage::Uploading && !uploadShown_) {
        uploadShown_ = true;
        ui_->statusLabel->setText(idText + QLatin1Char(' ') + nameText + QStringLiteral(" :"));
    }
    const int progress = job_.progress();
    ui_->progressBar->setValue(std::max(0, progress));
    ui_->percentLabel->setText(QStringLiteral("%1%").arg(progress));
    if (stage != Stage::Done)
        return;
    // Stopping first makes this final part run once. The join is short because Done is the last
    // thing the worker sets, and the outcome is read only after it.
    pollTimer_.stop();
    job_.wait();
    const auto& outcome = job_.outcome();
    if (outcome.confirmed) {
        QDialog::accept();
        return;
    }
    if (outcome.zipFailed) {
        vz::uiServices().messageBox(this,
                                    QStringLiteral("生成压缩文件失败!原因:") +
                                        QString::fromStdString(outcome.message),
                                    windowTitle(), vz::MessageButtons::Ok, vz::MessageIcon::Error);
        // Qualified on purpose: the button still has its cancel label here, so the override would
        // go to onButton and the dialog would stay open.
        QDialog::reject();
        return;
    }
    ui_->resultLabel->setText(QString::fromStdString(outcome.message));
    ui_->actionButton->setText(kBack);
}

void CDlgProgress::onButton()
{
    if (ui_->actionButton->text() == kCancel) {
        if (!started_ || job_.stage() == vz::net::UploadJob::Stage::Idle) {
            // Nothing runs yet: there is nothing to wait for.
            closed_ = true;
            QDialog::reject();
            return;
        }
        cancelAsked_ = true;
        job_.cancel();
        return;
    }
    QDialog::reject();
}

void CDlgProgress::reject()
{
    if (ui_->actionButton->text() == kCancel) {
        onButton();
        return;
    }
    QDialog::reject();
}
