// Binds the main window's web-service controls (phone and report edits, status,
// remark, upload, view-report and login buttons) to MainWebRequests.
#pragma once

#include "app/core/web_requests.h"

#include <QObject>

namespace Ui { class MainWindow; }
class QWidget;

class WebRequestBinding : public QObject, public vz::app::WebRequestView {
    Q_OBJECT
public:
    WebRequestBinding(Ui::MainWindow& ui, QWidget* window, vz::app::MainController& controller,
                      vz::app::AppSettings& settings);
    ~WebRequestBinding() override;

    vz::app::MainWebRequests& requests() { return requests_; }

    QString phoneText() override;
    QString reportNumberText() override;
    void setBusyMark(bool busy) override;
    void setRemarkInfo(const QString& text) override;
    void setUploadEnabled(bool on) override;
    void setSaveEnabled(bool on) override;
    void setViewReportEnabled(bool on) override;
    void setReportEditsEnabled(bool on) override;
    void focusPhone() override;
    void clearPersonFields() override;
    void setPersonName(const QString& name) override;
    void setSexItem(int item) override;
    void setBirthday(const QDate& date) override;
    void setAge(const QString& age) override;
    void setAddress(const QString& address) override;
    QString remarksText() override;
    void setRemarksText(const QString& text) override;
    void setStatusText(const QString& text) override;
    bool runLogin() override;
    bool runUpload(CHttpUpload& upload, const vz::app::RecordEntry& entry) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::MainWindow& ui_;
    QWidget* window_;
    vz::app::MainController& controller_;
    vz::app::AppSettings& settings_;
    vz::app::MainWebRequests requests_;
};
