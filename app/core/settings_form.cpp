#include "app/core/settings_form.h"

#include <algorithm>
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

std::optional<QString> checkSettingsSave(const QString& storageFolder, const QString& clientGroup)
{
    if (storageFolder.isEmpty())
        return QStringLiteral("请选择存储目录!");
    if (clientGroup.isEmpty())
        return QStringLiteral("请选择或输入自目录! ");
    static const QString refused = QStringLiteral("\\/:*?\"<>| ");
    for (QChar c : clientGroup)
        if (refused.contains(c) || c.unicode() < 0x20)
            return QStringLiteral("不能含有以下字符:\n \\ / : * ?  \" < > | 空格");
    if (clientGroup == QLatin1String(".") || clientGroup == QLatin1String(".."))
        return QStringLiteral("不能含有以下字符:\n \\ / : * ?  \" < > | 空格");
    const fs::path folder = fs::path(storageFolder.toStdString()) / clientGroup.toStdString();
    std::error_code ec;
    if (!fs::create_directory(folder, ec) && !fs::is_directory(folder))
        return QStringLiteral("创建目录失败! \n") + QString::fromStdString(folder.string());
    return std::nullopt;
}

std::optional<fs::path> driverInstaller(const fs::path& programFolder, int row)
{
    if (row < 0 || row >= static_cast<int>(kScannerModels.size()) || kScannerModels[row].kind != 1)
        return std::nullopt;
    const ScannerModel& m = kScannerModels[static_cast<std::size_t>(row)];
    return (programFolder / "Drivers" / m.driverFolder / m.installer).lexically_normal();
}

} // namespace vz::app
