// The produced report in a real word processor: LibreOffice converts it to text
// and PDF, and the first page is rendered for a look by eye.
#include "app/core/report_maker.h"
#include "app/tests/report_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;
using namespace vz::app;
using namespace vz::app::testing;

namespace {

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

} // namespace

TEST(ReportDocument, OpensInLibreOfficeWithEveryFilledText)
{
    if (run("command -v soffice") != 0 || run("command -v pdftotext") != 0)
        GTEST_SKIP() << "LibreOffice Writer and poppler-utils are installed by scripts/setup";
    TempFolder program;
    TempFolder work;
    copyShippedReportData(program.path());
    ReportMaker maker({program.path(), "赵六", {1, 5, 11, 14}});
    const fs::path report = work / "report.docx";
    ASSERT_TRUE(maker.make(report, nullptr));
    EXPECT_EQ(run("unzip -tq " + quoted(report)), 0);

    // A profile of its own, so no user's LibreOffice is touched; bounded in time.
    const std::string office = "timeout 240 soffice --headless --norestore -env:UserInstallation=file://" +
                               (work / "profile").string();
    const std::string into = " --outdir " + quoted(work.path()) + " " + quoted(report);
    ASSERT_EQ(run(office + " --convert-to 'txt:Text (encoded):UTF8'" + into), 0);
    ASSERT_EQ(run(office + " --convert-to pdf" + into), 0);
    ASSERT_EQ(run("pdftotext -enc UTF-8 " + quoted(work / "report.pdf") + " " + quoted(work / "pdf.txt")), 0);

    const std::string mainText = readText(work / "report.txt");
    for (const char* pattern : {"靶心斗", "双箕斗", "大正箕", "简单弧"})
        EXPECT_NE(mainText.find(pattern), std::string::npos) << pattern;
    // Text boxes are drawn shapes: their text shows in the rendered pages.
    // The PDF's text comes in lines, with blanks between scripts: compare without them.
    std::string pages = readText(work / "pdf.txt");
    pages.erase(std::remove_if(pages.begin(), pages.end(), [](char c) { return c == '\n' || c == ' '; }),
                pages.end());
    for (const char* text : {"靶心斗", "双箕斗", "大正箕", "简单弧", "赵六", "行动力：目标明确", "思考方式：感受细腻",
                             "意志力：为其提供团队活动的机会", "表达方式：多安排动手实践的学习方式"})
        EXPECT_NE(pages.find(text), std::string::npos) << text;
    EXPECT_EQ(pages.find("FWX"), std::string::npos);
    EXPECT_EQ(pages.find("#精神特质"), std::string::npos);

    const fs::path look = artifactFolder();
    fs::copy_file(report, look / "report.docx", fs::copy_options::overwrite_existing);
    EXPECT_EQ(run("pdftoppm -r 60 -f 1 -l 1 -png " + quoted(work / "report.pdf") + " " +
                  quoted(look / "report-page")),
              0);
}
