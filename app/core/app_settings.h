// The process-wide settings of the program: where it runs from, the two web
// servers and the record-store keys of the settings file "参数.ini".
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

namespace vz::app {

inline constexpr int kVersionMajor = 5;
inline constexpr int kVersionMinor = 5;

// Read capacities in GBK bytes, terminator included, as the values were kept.
inline constexpr std::size_t kHostCapacity = 128;
inline constexpr std::size_t kPortCapacity = 8;
inline constexpr std::size_t kPathCapacity = 260;

inline constexpr const char* kParamSection = "参数";
inline constexpr const char* kConfigSection = "配置";

class AppSettings {
public:
    // What ships: read-only once the program is installed.
    std::filesystem::path programFolder;
    // What the program writes, per user. Empty (tests): the program folder stands in.
    std::filesystem::path configFolder;
    std::filesystem::path dataFolder;
    std::filesystem::path settingsFile;   // configFolder (else programFolder) / "参数.ini"

    std::string checkHost;
    std::string checkPort;
    std::string baseUrl;

    std::string recordRoot;
    std::string recordPrefix;
    std::string cameraSetting = "1";
    // The live-scan family, whose driver is our own: the other families' maker libraries
    // do not exist on this platform.
    std::string scannerSetting = "3";

    // Sets the program folder and the settings file path built on it.
    void setProgramFolder(const std::filesystem::path& folder);
    // Moves the settings file to the per-user config folder and the default record
    // root to the per-user data folder.
    void setUserFolders(const std::filesystem::path& config, const std::filesystem::path& data);
    // Where records go when the settings name no record root: the data folder's "records".
    std::filesystem::path defaultRecordRoot() const;

    // Reads the four server keys (defaults when the file or a key is missing; never
    // writes) and forms the base address from the main server.
    void readServerSettings();
    // Rereads camera and scanner settings of section "配置".
    void readDeviceSettings();

    // The main server pair is read and replaced together: the version worker may
    // swap it for a fallback while the interface thread reads it.
    std::pair<std::string, std::string> mainServer() const;
    void setMainServer(std::string host, std::string port);

    static std::string versionText();

private:
    mutable std::mutex mainLock_;
    std::string mainHost_;
    std::string mainPort_;
};

// Copies the settings file shipped in the program folder to the per-user settings
// file, once: an existing settings file is kept as it is. False only when a copy
// was due and failed.
bool seedSettingsFile(const std::filesystem::path& programFolder, const std::filesystem::path& settingsFile,
                      std::string* error = nullptr);

// The one instance the program reads everywhere.
AppSettings& appSettings();

} // namespace vz::app
