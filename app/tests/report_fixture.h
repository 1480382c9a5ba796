// Program folders for the report tests: the shipped report data, or trait files
// and images written by the test.
#pragma once

#include "app/tests/test_support.h"

#include <QString>

#include <filesystem>
#include <string>

namespace vz::app::testing {

// The program folder of this build, which holds the shipped report data.
std::filesystem::path builtProgramFolder();

// Copies the shipped "帮助" and "Appdata" files of the build into `programFolder`.
void copyShippedReportData(const std::filesystem::path& programFolder);

// Writes `utf8` as GBK, as every ini file of the program is stored.
void writeGbkText(const std::filesystem::path& file, const std::string& utf8);

// Pillow belongs to the system's Python, which a user's own Python may not see.
std::string systemPython();

// A path as the dialogs and message texts carry it.
QString qpath(const std::filesystem::path& path);

// Where tests leave pictures and documents for a look by eye.
std::filesystem::path artifactFolder();

} // namespace vz::app::testing
