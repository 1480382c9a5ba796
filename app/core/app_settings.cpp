#include "app/core/app_settings.h"

#include "app/core/record_files.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <system_error>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

constexpr const char* kSettingsFileName = "参数.ini";

} // namespace

void AppSettings::setProgramFolder(const fs::path& folder)
{
    programFolder = folder;
    settingsFile = (configFolder.empty() ? programFolder : configFolder) / kSettingsFileName;
}

void AppSettings::setUserFolders(const fs::path& config, const fs::path& data)
{
    configFolder = config;
    dataFolder = data;
    setProgramFolder(programFolder);
}

fs::path AppSettings::defaultRecordRoot() const
{
    return (dataFolder.empty() ? programFolder : dataFolder) / "records";
}

bool seedSettingsFile(const fs::path& programFolder, const fs::path& settingsFile, std::string* error)
{
    std::error_code ec;
    if (fs::symlink_status(settingsFile, ec).type() != fs::file_type::not_found)
        return true;
    const auto shipped = findCaseInsensitive(programFolder, kSettingsFileName);
    if (!shipped || !fs::is_regular_file(*shipped, ec) || fs::equivalent(*shipped, settingsFile, ec))
        return true;
    // Written aside and renamed, so a failed copy never leaves a half settings file to be kept.
    std::string failure;
    if (!copyFileAtomically(*shipped, settingsFile, &failure)) {
        if (error)
            *error = "cannot copy " + shipped->string() + ": " + failure;
        return false;
    }
    return true;
}

void AppSettings::readServerSettings()
{
    const Profile ini = Profile::load(settingsFile);
    setMainServer(ini.value(kParamSection, "IP", "127.0.0.1", kHostCapacity),
                  ini.value(kParamSection, "端口", "80", kPortCapacity));
    checkHost = ini.value(kParamSection, "IP_Check", "127.0.0.1", kHostCapacity);
    checkPort = ini.value(kParamSection, "PORT_Check", "804", kPortCapacity);
    const auto [host, port] = mainServer();
    baseUrl = "http://" + host + ":" + port + "/";
}

void AppSettings::readDeviceSettings()
{
    const Profile ini = Profile::load(settingsFile);
    cameraSetting = ini.value(kConfigSection, "摄像头", "1", kPathCapacity);
    scannerSetting = ini.value(kConfigSection, "指纹仪", "3", kPathCapacity);
}

std::pair<std::string, std::string> AppSettings::mainServer() const
{
    std::lock_guard lock(mainLock_);
    return {mainHost_, mainPort_};
}

void AppSettings::setMainServer(std::string host, std::string port)
{
    std::lock_guard lock(mainLock_);
    mainHost_ = std::move(host);
    mainPort_ = std::move(port);
}

std::string AppSettings::versionText()
{
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
}

AppSettings& appSettings()
{
    static AppSettings settings;
    return settings;
}

} // namespace vz::app
