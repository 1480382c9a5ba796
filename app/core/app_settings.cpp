#include "app/core/app_settings.h"

#include "platform/profile.h"

namespace vz::app {

void AppSettings::setProgramFolder(const std::filesystem::path& folder)
{
    programFolder = folder;
    settingsFile = folder / "参数.ini";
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
