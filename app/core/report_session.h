// What the report dialog does, without the dialog: the pattern chosen for each
// of the four fingers, which finger is being edited, the choice file, and the
// report itself. The dialog shows the state and hands the list's selection in.
#pragma once

#include "app/core/report_tables.h"

#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace vz::app {

inline constexpr const char* kChoiceSection = "指纹";

class ReportSession {
public:
    ReportSession(std::filesystem::path programFolder, std::string personName,
                  std::filesystem::path recordFolder);

    const std::string& personName() const { return personName_; }
    const std::filesystem::path& recordFolder() const { return recordFolder_; }

    int currentFinger() const { return current_; }
    int choice(int finger) const { return choices_[static_cast<std::size_t>(finger)]; }
    const std::array<int, kReportFingerCount>& choices() const { return choices_; }

    // The list's selection becomes the current finger's choice.
    void storeChoice(int pattern);
    // Stores the list's selection for the current finger, then makes `finger` current.
    void selectFinger(int finger, int listSelection);

    // The record's image behind view control `view` (0..5) of the current finger.
    std::filesystem::path viewFile(int view) const;

    // The choice file: section "指纹", keys "手指1".."手指4". A value outside the
    // pattern table reads as no choice.
    void readChoices(const std::filesystem::path& file);
    bool writeChoices(const std::filesystem::path& file, std::string* error = nullptr) const;

    // The dialog commands that ask the operator (through uiServices()).
    // True when choices were read; the dialog then shows them.
    bool importChoices(QWidget* parent);
    void saveChoices(QWidget* parent, int listSelection);
    // The report: true when it was written (and opened).
    bool makeReport(QWidget* parent, int listSelection);

    // The first finger without a pattern, nullopt when all four have one.
    std::optional<int> firstIncompleteFinger() const;

private:
    QString defaultPath(const char* extension) const;

    std::filesystem::path programFolder_;
    std::string personName_;
    std::filesystem::path recordFolder_;
    std::array<int, kReportFingerCount> choices_{};
    int current_ = 0;
};

} // namespace vz::app
