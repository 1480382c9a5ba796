#include "app/core/title_file.h"

#include "app/core/app_settings.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace vz::app {

TitleTexts readTitleFile(const std::filesystem::path& programFolder, const TitleTexts& previous)
{
    const auto file = resolveCaseInsensitive(programFolder, "appdata/title.dat");
    const Profile ini = Profile::load(file);
    constexpr std::size_t capacity = 128;
    TitleTexts texts;
    const std::string help = ini.value("标题", "帮助按钮", "帮助", capacity);
    texts.helpButton = QString::fromStdString(help);
    // The title defaults to the help text: both were read into one buffer.
    const std::string title = ini.value("标题", "程序标题", help, capacity);
    texts.windowTitle = QStringLiteral("%1 - Ver %2.%3")
                            .arg(QString::fromStdString(title))
                            .arg(kVersionMajor)
                            .arg(kVersionMinor);
    for (std::size_t i = 0; i < texts.notes.size(); ++i)
        texts.notes[i] = QString::fromStdString(ini.value(
            "标题", "自我描述" + std::to_string(i + 1), previous.notes[i].toStdString(), capacity));
    return texts;
}

} // namespace vz::app
