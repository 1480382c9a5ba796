#include "app/core/report_session.h"

#include "app/core/report_files.h"
#include "app/core/report_maker.h"
#include "platform/profile.h"
#include "platform/uiservices.h"


namespace fs = std::filesystem;

namespace vz::app {
namespace {

const QString kAnyFileFilter = QStringLiteral("文件类型(*.*)|*.*||");

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string choiceKey(int finger) { return "手指" + std::to_string(finger + 1); }

} // namespace

ReportSession::ReportSession(fs::path programFolder, std::string personName, fs::path recordFolder)
    : programFolder_(std::move(programFolder)), personName_(std::move(personName)),
      recordFolder_(std::move(recordFolder))
{
}

void ReportSession::storeChoice(int pattern)
{
    choices_[static_cast<std::size_t>(current_)] = validPattern(pattern);
}

void ReportSession::selectFinger(int finger, int listSelection)
{
    if (finger < 0 || finger >= kReportFingerCount)
        return;
    storeChoice(listSelection);
    current_ = finger;
}

fs::path ReportSession::viewFile(int view) const
{
    const char slot = kReportViews[static_cast<std::size_t>(view)].slot;
    return recordFolder_ / (std::string(kReportFingers[static_cast<std::size_t>(current_)]) + "_" + slot + ".bmp");
}

void ReportSession::readChoices(const fs::path& file)
{
    const Profile ini = Profile::load(file);
    for (int finger = 0; finger < kReportFingerCount; ++finger)
        choices_[static_cast<std::size_t>(finger)] = validPattern(ini.intValue(kChoiceSection, choiceKey(finger), 0));
}

bool ReportSession::writeChoices(const fs::path& file, std::string* error) const
{
    Profile ini = Profile::load(file);
    for (int finger = 0; finger < kReportFingerCount; ++finger)
        ini.setValue(kChoiceSection, choiceKey(finger), std::to_string(choices_[static_cast<std::size_t>(finger)]));
    return ini.save(file, error);
}

QString ReportSession::defaultPath(const char* extension) const
{
    return q((recordFolder_ / (personName_ + "." + extension)).string());
}

bool ReportSession::importChoices(QWidget* parent)
{
    const auto chosen = uiServices().openFileName(parent, QStringLiteral("导入数据"), defaultPath("ini"),
                                                  qtFileFilter(kAnyFileFilter));
    if (!chosen)
        return false;
    readChoices(chosen->toStdString());
    return true;
}

void ReportSession::saveChoices(QWidget* parent, int listSelection)
{
    const auto chosen = uiServices().saveFileName(parent, QStringLiteral("保存数据"), defaultPath("ini"),
                                                  qtFileFilter(kAnyFileFilter));
    if (!chosen)
        return;
    storeChoice(listSelection);
    const fs::path file = withDefaultExtension(*chosen, "ini");
    if (!writeChoices(file))
        uiServices().messageBox(parent, QStringLiteral("保存失败!\n") + q(file.string()), QStringLiteral("错误"),
                                MessageButtons::Ok, MessageIcon::Error);
}

std::optional<int> ReportSession::firstIncompleteFinger() const
{
    for (int finger = 0; finger < kReportFingerCount; ++finger)
        if (choices_[static_cast<std::size_t>(finger)] == 0)
            return finger;
    return std::nullopt;
}

bool ReportSession::makeReport(QWidget* parent, int listSelection)
{
    storeChoice(listSelection);
    if (const auto finger = firstIncompleteFinger()) {
        uiServices().messageBox(parent,
                                QString::fromUtf8(kReportFingers[static_cast<std::size_t>(*finger)]) +
                                    QStringLiteral("\n纹型未选择完整!"),
                                QStringLiteral("错误"), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    ReportMaker maker({programFolder_, personName_, choices_});
    if (const auto problem = maker.checkTemplate()) {
        uiServices().messageBox(parent, q(*problem), QStringLiteral("错误"), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    // The question is ours, asked of the name with its default extension added, which
    // is the file replaced; the dialog only knows the name as typed.
    const auto chosen = uiServices().saveFileNameWithoutOverwritePrompt(
        parent, QStringLiteral("生成报告"), documentsPath(q(personName_) + QStringLiteral(".docx")),
        qtFileFilter(kAnyFileFilter));
    if (!chosen)
        return false;
    const fs::path output = withDefaultExtension(*chosen, "docx");
    std::error_code ec;
    if (fs::exists(fs::symlink_status(output, ec))) {
        const auto answer = uiServices().messageBox(parent, QStringLiteral("文件已经存在是否覆盖?"),
                                                    QStringLiteral("警告"), MessageButtons::YesNo,
                                                    MessageIcon::Warning);
        if (answer != MessageResult::Yes)
            return false;
    }
    std::string message;
    if (!maker.make(output, &message)) {
        uiServices().messageBox(parent, q(message), QStringLiteral("错误"), MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    uiServices().shellOpen(q(output.string()));
    return true;
}

} // namespace vz::app
