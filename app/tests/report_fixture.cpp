/*
 * Gives the report tests their folders, GBK files and path conversions; the build defines the
 * program and artifact folders as macros.
 */
#include "app/tests/report_fixture.h"

#include "platform/text.h"

#include <fstream>

namespace fs = std::filesystem;

namespace vz::app::testing {

fs::path builtProgramFolder() { return REPORT_PROGRAM_DIR; }

void copyShippedReportData(const fs::path& programFolder)
{
    // Without an overwrite option the copy throws if a file is already there, so copy once per
    // folder.
    for (const char* folder : {"帮助", "Appdata"})
        fs::copy(builtProgramFolder() / folder, programFolder / folder, fs::copy_options::recursive);
}

void writeGbkText(const fs::path& file, const std::string& utf8)
{
    // Lets a test write into a subfolder it has not made.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << utf8ToGbk(utf8);
}

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

std::string systemPython()
{
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

fs::path artifactFolder()
{
    const fs::path folder = REPORT_ARTIFACT_DIR;
    fs::create_directories(folder);
    return folder;
}

} // namespace vz::app::testing
