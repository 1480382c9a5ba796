// What the main window does, without the window: the record list, the record
// commands, the capture road and the notes. The window implements MainView and
// forwards its controls' commands here; tests drive it with a fake view.
#pragma once

#include "app/core/person_file.h"
#include "app/core/record_list_model.h"
#include "app/core/record_store.h"
#include "app/core/settings_form.h"

#include <QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace vz::app {

class MainView {
public:
    virtual ~MainView() = default;
    // The person's values as the controls hold them.
    virtual PersonRecord formValues() = 0;
    // Shows a record's values (an empty record clears the window).
    virtual void showRecord(const PersonRecord& record, const QString& folderName) = 0;
    virtual void showHeadPhoto(const QString& file) = 0;
    virtual void setCaptureDateNow() = 0;
    virtual void refreshCaptureMarks() = 0;
    virtual void selectRow(int row) = 0;
    virtual void focusList() = 0;
    virtual void showPhotoTab(int tab) = 0;
    // The note dialog: the edited text after OK, nullopt after Cancel.
    virtual std::optional<QString> editText(const QString& title, const QString& text) = 0;
    virtual QWidget* dialogParent() = 0;
    // A record has been shown and copied to the work folder (its report is looked up).
    virtual void recordLoaded() {}
};

// The caption of messages that name none.
QString appCaption();

class MainController {
public:
    MainController(AppSettings& settings, std::filesystem::path workFolder);

    void setView(MainView* view) { view_ = view; }
    RecordListModel& model() { return model_; }
    const RecordStore& store() const { return store_; }
    const std::filesystem::path& workFolder() const { return workFolder_; }

    // Settles the record root, checks the disk space and fills the list. False when
    // the disk is short of space: the work folder is cleared and the program must end.
    bool loadRecordList();
    bool checkDiskSpace();

    void createRecord();
    // False when nothing was saved (no record, a refused value, a failed write).
    bool saveRecord();
    void deleteRecord();
    void openFolder();
    // The current item of the list changed (mouse or keyboard); -1 for none.
    void selectRecord(int row);
    // Shows the record and fills the work folder from it. False when its files could
    // not all be copied: that is said, and the window and work folder are left empty.
    bool loadRecordIntoWindow(const std::string& folderName);
    // After the settings dialog's OK: writes the chosen settings. False (said, the
    // settings as before) when the settings file could not be written.
    bool storeSettings(const SettingsForm& chosen);

    // One capture, then the next finger of the sequence for as long as each ends with OK.
    void captureFinger(int position);
    void captureHeadPhoto();
    void captureAreaPhoto(int area);
    void editNote(const QString& noteName);
    // The window closes.
    void close();

    // The shown record's values differ from what was loaded or last saved.
    bool hasUnsavedEdits();
    // Before the shown record is left (another record, a new one, the program ends):
    // asks whether to save edits not yet saved. False: the record stays (Cancel, or
    // the save failed).
    bool offerToSaveEdits();
    // Escape in the main window: asks before the program ends.
    bool confirmQuit();

    bool fingerCaptured(int position) const;
    bool areaCaptured(int area) const;

    int selectedIndex() const { return selected_; }
    int nextSerial() const { return nextSerial_; }
    const std::string& currentFolderName() const { return currentFolderName_; }
    const std::filesystem::path& currentRecordFolder() const { return currentRecordFolder_; }
    bool busy() const { return busy_; }

private:
    bool requireRecord(const char* message);
    // Reloads the shown record after a photo, keeping edits that were not saved yet.
    void reloadKeepingEdits();
    void forgetShownRecord();
    // The window and the work folder as with no record shown.
    void showNoRecord();
    Day today() const;

    AppSettings& settings_;
    RecordStore store_;
    RecordListModel model_;
    std::filesystem::path workFolder_;
    MainView* view_ = nullptr;

    int selected_ = -1;
    int nextSerial_ = 1;
    std::string currentFolderName_;
    std::filesystem::path currentRecordFolder_;
    bool busy_ = false;
    bool photoBusy_ = false;
    // The form as the shown record was loaded or saved; none while no record is shown.
    std::optional<PersonRecord> shownValues_;
};

} // namespace vz::app
