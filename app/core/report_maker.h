// Fills a copy of the report template: each finger's placeholder in the main
// text becomes its pattern's name, and each marked text box its trait text or
// the person's name. The template is a word-processor package (.docx) named
// "模板.tdc" in the program's help folder.
#pragma once

#include "app/core/report_tables.h"
#include "app/core/trait_texts.h"

#include <pugixml.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace vz::app {

struct ReportInput {
    std::filesystem::path programFolder;
    std::string personName;
    std::array<int, kReportFingerCount> choices{};   // pattern indexes, all non-zero
};

class ReportMaker {
public:
    explicit ReportMaker(ReportInput input);

    static std::filesystem::path templatePath(const std::filesystem::path& programFolder);

    // A message for the operator when the template cannot serve (missing,
    // unreadable, the old binary format, not a package); nullopt when it can.
    std::optional<std::string> checkTemplate() const;

    // Writes the filled report to `output`, replacing it only once complete.
    // False with a message for the operator.
    bool make(const std::filesystem::path& output, std::string* message);

    // The filling steps on the template's main document.
    void fill(pugi::xml_document& document);

    // The replacement of the text box whose text is `boxText`; nullopt for a box
    // that begins with none of the markers.
    std::optional<std::string> boxReplacement(const std::string& boxText);

private:
    std::string patternOf(int finger) const;

    ReportInput input_;
    TraitTexts traits_;
};

} // namespace vz::app
