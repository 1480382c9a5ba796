#include "app/core/settings_form.h"

#include "app/core/record_files.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vz::app {

int scannerModelRow(const QString& setting)
{
    bool ok = false;
    const int id = setting.trimmed().toInt(&ok);
    for (std::size_t i = 0; ok && i < kScannerModels.size(); ++i)
        if (kScannerModels[i].id == id)
            return static_cast<int>(i);
    return 0;
}

QStringList subFolderNames(const fs::path& folder)
{
    QStringList names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (it->is_directory(entryError))
            names << QString::fromStdString(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

SettingsForm SettingsForm::fromSettings(const AppSettings& settings)
{
    SettingsForm form;
    const auto [host, port] = settings.mainServer();
    form.storageFolder = QString::fromStdString(settings.recordRoot);
    form.clientGroup = QString::fromStdString(settings.recordPrefix);
    form.scannerRow = scannerModelRow(QString::fromStdString(settings.scannerSetting));
    form.server = QString::fromStdString(host);
    form.port = std::atoi(port.c_str());
    return form;
}

QString SettingsForm::scannerSetting() const
{
    const int row = scannerRow >= 0 && scannerRow < static_cast<int>(kScannerModels.size()) ? scannerRow : 0;
    return QString::number(kScannerModels[static_cast<std::size_t>(row)].id);
}

fs::path SettingsForm::clientGroupFolder() const
{
    return fs::path(storageFolder.toStdString()) / clientGroup.toStdString();
}

std::optional<QString> SettingsForm::ruleMessage() const
{
    if (storageFolder.isEmpty())
        return QStringLiteral("请选择存储目录!");
    if (clientGroup.isEmpty())
        return QStringLiteral("请选择或输入自目录! ");
    static const QString refused = QStringLiteral("\\/:*?\"<>| ");
    const QString message = QStringLiteral("不能含有以下字符:\n \\ / : * ?  \" < > | 空格");
    for (QChar c : clientGroup)
        if (refused.contains(c) || c.unicode() < 0x20)
            return message;
    if (clientGroup == QLatin1String(".") || clientGroup == QLatin1String(".."))
        return message;
    return std::nullopt;
}

std::optional<QString> SettingsForm::save() const
{
    if (auto message = ruleMessage())
        return message;
    const fs::path folder = clientGroupFolder();
    std::error_code ec;
    if (!makePrivateFolder(folder) && !fs::is_directory(folder, ec))
        return QStringLiteral("创建目录失败! \n") + QString::fromStdString(folder.string());
    return std::nullopt;
}

namespace {

// The settings file as it is, or empty when there is none yet; nullopt when it is
// there but cannot be read (writing then would lose every other key).
std::optional<std::string> settingsFileText(const fs::path& file, std::string* error)
{
    std::error_code ec;
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found)
        return std::string();
    std::ifstream in;
    if (fs::is_regular_file(file, ec))
        in.open(file, std::ios::binary);
    std::string text;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        text.append(block, static_cast<std::size_t>(in.gcount()));
    if (!in.is_open() || in.bad()) {
        if (error)
            *error = "cannot read " + file.string();
        return std::nullopt;
    }
    return text;
}

} // namespace

bool SettingsForm::store(AppSettings& settings, std::string* error) const
{
    fs::path file = settings.settingsFile;
    std::error_code ec;
    // Written where a link points, as every other write of the settings file does.
    if (fs::is_symlink(file, ec))
        file = fs::weakly_canonical(file, ec);
    const auto text = settingsFileText(file, error);
    if (!text)
        return false;
    Profile ini = Profile::parse(*text);
    const std::pair<const char*, const char*> keys[] = {
        {kConfigSection, "档案目录"}, {kConfigSection, "档案前缀"}, {kConfigSection, "指纹仪"},
        {kParamSection, "IP"},        {kParamSection, "端口"},
    };
    const QString values[] = {storageFolder, clientGroup, scannerSetting(), server, QString::number(port)};
    for (std::size_t i = 0; i < std::size(keys); ++i)
        if (!ini.setValue(keys[i].first, keys[i].second, values[i].toStdString(), error))
            return false;
    std::string failure;
    if (!writeFileAtomically(file, ini.text(), &failure, 0600)) {
        if (error)
            *error = failure;
        return false;
    }
    settings.readServerSettings();
    settings.readDeviceSettings();
    return true;
}

std::optional<fs::path> driverInstaller(const fs::path& programFolder, int row)
{
    if (row < 0 || row >= static_cast<int>(kScannerModels.size()) || kScannerModels[row].kind != 1)
        return std::nullopt;
    const ScannerModel& m = kScannerModels[static_cast<std::size_t>(row)];
    return (programFolder / "Drivers" / m.driverFolder / m.installer).lexically_normal();
}

} // namespace vz::app
