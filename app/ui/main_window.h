// The main window (dialog 102): record list, the person's data and photo, the
// finger and area buttons and the banner's commands. Every command runs in the
// MainController; this class only binds controls to it.
#pragma once

#include "app/core/main_controller.h"

#include <QDate>
#include <QDialog>

#include <array>
#include <functional>
#include <memory>

namespace Ui { class MainWindow; }
class CButtonST;
class CMyButton;
class WebRequestBinding;
namespace vz::app { class VersionUpdate; }

class CFingerDlg : public QDialog, public vz::app::MainView {
    Q_OBJECT
public:
    explicit CFingerDlg(vz::app::MainController& controller, QWidget* parent = nullptr);
    ~CFingerDlg() override;

    // Binds the live-scan relays when the scanner setting asks for them; false
    // stops the rest of the initialisation. Unset: nothing to bind.
    std::function<bool()> bindLiveScanRelay;

    // The initialisation: images, layout, the record list, title. Runs once, before
    // the first show. False when the program must end (see exitCode()).
    bool initialise();
    int exitCode() const { return exitCode_; }
    // Starts the version check of the start; its question comes as a queued call.
    void startVersionCheck();

    Ui::MainWindow& ui() { return *ui_; }
    CButtonST* fingerButton(int position) const { return fingers_[static_cast<std::size_t>(position)]; }
    CMyButton* areaButton(int area) const { return areas_[static_cast<std::size_t>(area)]; }

    // MainView
    vz::app::PersonRecord formValues() override;
    void showRecord(const vz::app::PersonRecord& record, const QString& folderName) override;
    void showHeadPhoto(const QString& file) override;
    void setCaptureDateNow() override;
    void refreshCaptureMarks() override;
    void selectRow(int row) override;
    void focusList() override;
    void showPhotoTab(int tab) override;
    std::optional<QString> editText(const QString& title, const QString& text) override;
    QWidget* dialogParent() override { return this; }
    void recordLoaded() override;

    WebRequestBinding& webRequests() { return *web_; }

public slots:
    void accept() override;   // Enter: the window stays open
    void reject() override;   // closing clears the work folder

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;   // Escape asks before the program ends
    void showEvent(QShowEvent* event) override;

private:
    void setupWindowImages();
    void applyLayout();
    void applyTitleFile();
    void layoutHandPanel();
    void refreshAreaButtons(int tab);
    void openSettings();
    void changePassword();
    void openMail();
    bool requireSelection();
    void openReport();
    void exportOnePageReport();
    void connectCommands();

    vz::app::MainController& controller_;
    std::unique_ptr<Ui::MainWindow> ui_;
    std::array<CButtonST*, 10> fingers_{};
    std::array<CMyButton*, 28> areas_{};
    std::array<QPushButton*, 8> notes_{};
    double factor_ = 1.0;
    int exitCode_ = 0;
    // What the date pickers show for a record that names no date.
    QDate blankBirthday_, blankGraduationDate_;
    vz::app::VersionUpdate* versionUpdate_ = nullptr;
    WebRequestBinding* web_ = nullptr;
};
