// The main window's work against the web service, without the window: the
// report-information lookup, the remark, the uploaded-file notice, the record
// upload command and the agent login. Every request runs off the interface
// thread; the window implements WebRequestView and tests drive a fake one.
#pragma once

#include "app/core/main_controller.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <optional>

class CHttpUpload;

namespace vz::app {

// The digits of a phone number and of a report number.
inline constexpr std::size_t kPhoneLength = 11;
inline constexpr std::size_t kReportNumberLength = 10;

class WebRequestView {
public:
    virtual ~WebRequestView() = default;
    virtual QString phoneText() = 0;          // edit 1026
    virtual QString reportNumberText() = 0;   // edit 1099
    virtual void setBusyMark(bool busy) = 0;
    virtual void setRemarkInfo(const QString& text) = 0;  // edit 1061
    virtual void setUploadEnabled(bool on) = 0;
    virtual void setSaveEnabled(bool on) = 0;
    virtual void setViewReportEnabled(bool on) = 0;
    virtual void setReportEditsEnabled(bool on) = 0;  // edits 1026 and 1099
    virtual void focusPhone() = 0;
    virtual void clearPersonFields() = 0;  // name, age, address
    virtual void setPersonName(const QString& name) = 0;
    virtual void setSexItem(int item) = 0;  // 0 "男", 1 the female item
    virtual void setBirthday(const QDate& date) = 0;
    virtual void setAge(const QString& age) = 0;
    virtual void setAddress(const QString& address) = 0;
    virtual QString remarksText() = 0;
    virtual void setRemarksText(const QString& text) = 0;
    virtual void setStatusText(const QString& text) = 0;
    // The web-service login dialog, modal; true after a successful login.
    virtual bool runLogin() = 0;
    // The upload progress dialog over `upload`, modal; true when the server confirmed.
    virtual bool runUpload(CHttpUpload& upload, const RecordEntry& entry) = 0;
};

// The result of checkRecordImages.
enum RecordImageCheck { ImagesComplete = 0, ImageMissing = 101, ImageDamaged = 102 };

class MainWebRequests {
public:
    MainWebRequests(MainController& controller, AppSettings& settings)
        : controller_(controller), settings_(settings) {}

    void setView(WebRequestView* view) { view_ = view; }

    void lookUpReportInfo();
    void loadRecordRemark(const QString& reportNumber);
    bool notifyReportUploaded(const QString& reportNumber, const QString& phone);
    void uploadRecord();         // button 1040
    void uploadSelectedRecord();
    int checkRecordImages() const;
    bool ensureAgentLogin();
    void loginCommand();         // button 1104
    void viewReport();           // button 1114
    // A character typed into a full edit 1026 or 1099.
    void phoneEditOverflow();
    void reportNumberEditOverflow();
    // Focus left edit 1026 or 1099.
    void phoneEditFinished(const QString& text);
    void reportNumberEditFinished(const QString& text);

    // "http://<check host>:<check port>/report/show/<token>" of the last lookup's texts.
    QString reportViewAddress() const;

private:
    void readReportInfo(const std::string& reply);

    MainController& controller_;
    AppSettings& settings_;
    WebRequestView* view_ = nullptr;
    QString phone_;
    QString reportNumber_;
};

} // namespace vz::app
