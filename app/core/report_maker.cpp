#include "app/core/report_maker.h"

#include "app/docx/docx_package.h"
#include "app/docx/text_boxes.h"
#include "app/docx/text_replace.h"
#include "app/docx/xml_part.h"
#include "platform/paths.h"

#include <vector>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

struct BoxMarker {
    std::string marker;
    const char* fileBase;   // nullptr: the person's name
    int finger;
};

// Tried in this order: a finger's longer marker before the one it begins with.
std::vector<BoxMarker> boxMarkers()
{
    std::vector<BoxMarker> markers;
    for (int finger = 0; finger < kReportFingerCount; ++finger) {
        const std::string base = "#精神特质" + std::to_string(finger);
        markers.push_back({base + "的个性建议", kAdviceFile, finger});
        markers.push_back({base, kTraitFile, finger});
    }
    markers.push_back({"姓名", nullptr, 0});
    return markers;
}

std::string templateMessage(const fs::path& file, const std::string& reason)
{
    return "报告模板" + reason + ":\n" + file.string();
}

} // namespace

ReportMaker::ReportMaker(ReportInput input) : input_(std::move(input)), traits_(input_.programFolder) {}

fs::path ReportMaker::templatePath(const fs::path& programFolder)
{
    return resolveCaseInsensitive(programFolder, fs::path("帮助") / "模板.tdc");
}

std::optional<std::string> ReportMaker::checkTemplate() const
{
    const fs::path file = templatePath(input_.programFolder);
    const docx::PackageError error = docx::DocxPackage::probe(file);
    if (error == docx::PackageError::None)
        return std::nullopt;
    return templateMessage(file, docx::packageErrorText(error));
}

std::string ReportMaker::patternOf(int finger) const
{
    return kPatternNames[static_cast<std::size_t>(validPattern(input_.choices[static_cast<std::size_t>(finger)]))];
}

std::optional<std::string> ReportMaker::boxReplacement(const std::string& boxText)
{
    for (const BoxMarker& m : boxMarkers()) {
        if (boxText.compare(0, m.marker.size(), m.marker) != 0)
            continue;
        if (!m.fileBase)
            return input_.personName;
        return traits_.text(m.fileBase, patternOf(m.finger), kReportFingers[static_cast<std::size_t>(m.finger)]);
    }
    return std::nullopt;
}

void ReportMaker::fill(pugi::xml_document& document)
{
    for (int finger = 0; finger < kReportFingerCount; ++finger)
        docx::replaceAllInMainStory(document,
                                    "FWX" + std::to_string(kPlaceholderNumbers[static_cast<std::size_t>(finger)]),
                                    patternOf(finger));
    for (docx::TextBox& box : docx::floatingTextBoxes(document))
        if (const auto replacement = boxReplacement(docx::textBoxText(box)))
            docx::setTextBoxText(box, *replacement);
}

bool ReportMaker::make(const fs::path& output, std::string* message)
{
    const fs::path file = templatePath(input_.programFolder);
    docx::PackageError error = docx::PackageError::None;
    std::string detail;
    auto package = docx::DocxPackage::open(file, &error, &detail);
    if (!package) {
        if (message)
            *message = templateMessage(file, docx::packageErrorText(error));
        return false;
    }
    pugi::xml_document document;
    if (!docx::parseXmlPart(*package->part(docx::kMainDocumentPart), document, &detail)) {
        if (message)
            *message = templateMessage(file, "的正文无法读取(" + detail + ")");
        return false;
    }
    fill(document);
    package->setPart(docx::kMainDocumentPart, docx::serialiseXmlPart(document));
    if (!package->save(output, &detail)) {
        if (message)
            *message = "报告保存失败:\n" + output.string() + "\n" + detail;
        return false;
    }
    return true;
}

} // namespace vz::app
