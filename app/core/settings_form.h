// The settings dialog without its window: the scanner models it offers with their
// driver installers, the client-group folders, the values it edits, the checks of
// its save and the write of the chosen values to the settings file.
#pragma once

#include "app/core/app_settings.h"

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

// What the dialog edits. The save checks it and makes the client-group folder;
// after OK the caller stores it.
struct SettingsForm {
    QString storageFolder;  // "配置" / "档案目录"
    QString clientGroup;    // "配置" / "档案前缀", a sub-folder of the storage folder
    int scannerRow = 0;     // row of kScannerModels; its id goes to "配置" / "指纹仪"
    QString server;         // "参数" / "IP"
    int port = 80;          // "参数" / "端口"

    // The values the settings hold now.
    static SettingsForm fromSettings(const AppSettings& settings);

    // The id of the chosen scanner row as decimal text.
    QString scannerSetting() const;
    // The folder the client group names.
    std::filesystem::path clientGroupFolder() const;

    // The rules of the save, in their order, on the values alone: nothing on disk is
    // looked at or made. The message to show, or nullopt.
    std::optional<QString> ruleMessage() const;
    // The save: the rules, then the client-group folder is made (private, like every
    // folder of records) when it is not there. The message to show and stay, or
    // nullopt when the dialog may end with OK.
    std::optional<QString> save() const;
    // Writes the five keys to the settings file in one replacement (the old file stays
    // whole when that fails) and rereads the server and device settings. False with
    // `error` naming the file and the cause, the settings then as they were.
    bool store(AppSettings& settings, std::string* error = nullptr) const;
};

// The installer of a row of kind 1: program folder / "Drivers" / driver folder / installer.
std::optional<std::filesystem::path> driverInstaller(const std::filesystem::path& programFolder,
                                                     int row);

} // namespace vz::app
