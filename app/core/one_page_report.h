// The one-page report image of a record: a tall JPEG picture with the person's
// data on the page template "Appdata/top.jpg" and one block per finger on the
// block background "Appdata/fff.bmp", each holding the finger's six views.
#pragma once

#include "app/core/person_file.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vz::app {

struct ReportDataLine {
    QString label;   // "姓名： "
    QString value;
    int x = 0;
    int y = 0;
};

// The lines of the page's header in drawing order, from the main window's
// values and the record's agent id.
std::vector<ReportDataLine> onePageDataLines(const PersonRecord& form, const std::string& agentId);

// The finger names in the order of the blocks.
extern const std::array<const char*, 10> kOnePageFingers;

class OnePageReport {
public:
    OnePageReport(std::filesystem::path programFolder, std::filesystem::path recordFolder);

    std::filesystem::path pageTemplate() const;
    std::filesystem::path blockBackground() const;

    // The drawn page; nullopt (with a message for the operator) when the page
    // template is missing or cannot be read.
    std::optional<QImage> draw(const QString& personName, const std::vector<ReportDataLine>& lines,
                               QString* message) const;

    // The command: asks for the target file, draws, saves as JPEG and opens the
    // file. Messages go through uiServices().
    bool run(QWidget* parent, const PersonRecord& form) const;

    // Where the six views of a block go, and where the blocks go on the page.
    static QRect viewRect(int view);
    static int blockTop(int block);

private:
    void drawBlock(QImage& page, int block) const;

    std::filesystem::path programFolder_;
    std::filesystem::path recordFolder_;
};

} // namespace vz::app
