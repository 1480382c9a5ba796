// Dialog 216 "上传进度": one record zipped and posted by an UploadJob while a
// timer shows the percentage. OK only when the server confirmed the upload.
#pragma once

#include "net/upload/upload_job.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui { class CDlgProgress; }

class CDlgProgress : public QDialog {
    Q_OBJECT
public:
    // `upload` (not owned) already holds the agent fields.
    explicit CDlgProgress(CHttpUpload* upload, QWidget* parent = nullptr);
    ~CDlgProgress() override;  // stops and joins the worker

    // Set before the dialog runs.
    QString nameText, idText, subfolderText;
    QString workFolder;
    std::string host;
    unsigned port = 80;

    Ui::CDlgProgress& ui() { return *ui_; }
    bool jobRunning() const { return job_.running(); }

public slots:
    // Escape and the window's close: while the upload runs they only cancel it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startUpload();
    void poll();
    void onButton();

    std::unique_ptr<Ui::CDlgProgress> ui_;
    vz::net::UploadJob job_;
    QTimer pollTimer_;
    bool started_ = false;
    bool closed_ = false;
    bool cancelAsked_ = false;
    bool uploadShown_ = false;
};
