// The settings dialog's rules: the scanner models it offers with their driver
// installers, the client-group folders and the checks of its save.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <optional>

namespace vz::app {

struct ScannerModel {
    int id;                  // the scanner setting
    const char* name;        // shown in the list
    const char* driverFolder;
    const char* installer;
    int kind;                // 1: a setup program run from its driver folder
};

inline constexpr std::array<ScannerModel, 2> kScannerModels{{
    {8, "DctyScan 40i", "DCtyScan40i", "Green Bit Universal Drivers Setup.exe", 1},
    {3, "P472", "P472", "P472v2.1.exe", 1},
}};

// The list row of a scanner setting text; row 0 when none matches.
int scannerModelRow(const QString& setting);

// Names of the sub-folders of `folder`, sorted.
QStringList subFolderNames(const std::filesystem::path& folder);

// The save's checks; creates storage/group when it is missing. The message to
// show and stay, or nullopt when the dialog may end with OK.
std::optional<QString> checkSettingsSave(const QString& storageFolder, const QString& clientGroup);

// The installer of a row of kind 1: program folder / "Drivers" / driver folder / installer.
std::optional<std::filesystem::path> driverInstaller(const std::filesystem::path& programFolder,
                                                     int row);

} // namespace vz::app
