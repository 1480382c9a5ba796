// A main window without a window: holds the values the controls would hold and
// records what the controller asked of it.
#pragma once

#include "app/core/main_controller.h"

#include <QStringList>

namespace vz::app::testing {

class FakeView : public MainView {
public:
    PersonRecord form;
    PersonRecord shown;
    QString shownFolder;
    QString headPhoto;
    std::vector<int> selectedRows;
    std::vector<int> tabs;
    int markRefreshes = 0;
    QStringList editedTitles;
    std::optional<QString> editAnswer;
    QString lastEditText;

    PersonRecord formValues() override { return form; }
    void showRecord(const PersonRecord& record, const QString& folder) override
    {
        shown = record;
        shownFolder = folder;
    }
    void showHeadPhoto(const QString& file) override { headPhoto = file; }
    void setCaptureDateNow() override {}
    void refreshCaptureMarks() override { ++markRefreshes; }
    void selectRow(int row) override { selectedRows.push_back(row); }
    void focusList() override {}
    void showPhotoTab(int tab) override { tabs.push_back(tab); }
    std::optional<QString> editText(const QString& title, const QString& text) override
    {
        editedTitles << title;
        lastEditText = text;
        return editAnswer;
    }
    QWidget* dialogParent() override { return nullptr; }
};

} // namespace vz::app::testing
