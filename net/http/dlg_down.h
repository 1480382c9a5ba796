// The download dialog: fetches one file on a worker thread, shows the
// percentage, then offers to open the file or to download again.
#pragma once

#include "net/http/download.h"

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class CDlgDown;
}

class CDlgDown : public QDialog {
    Q_OBJECT
public:
    // Starts the download at once; receiveTimeoutMs bounds every wait for the server.
    CDlgDown(const QString& url, const QString& localPath, QWidget* parent = nullptr, int receiveTimeoutMs = 10000);
    ~CDlgDown() override;  // stops and joins the worker

    // Set once the whole file was written to the local path.
    bool succeeded() const { return success_; }
    Ui::CDlgDown& ui() { return *ui_; }

public slots:
    void reject() override;  // not while the download runs, as "返回" is disabled then

private:
    void startDownload();
    void onTimer();
    void finish();
    void onActionButton();

    std::unique_ptr<Ui::CDlgDown> ui_;
    QString url_;
    QString localPath_;
    int receiveTimeoutMs_;
    bool success_ = false;
    QTimer timer_;
    vz::http::DownloadJob job_;
};
