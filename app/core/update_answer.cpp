#include "app/core/update_answer.h"

#include "app/core/update_signature.h"
#include "platform/profile.h"

#include <system_error>

namespace fs = std::filesystem;

namespace vz::app {

QString newVersionQuestion(const NewVersionInfo& info)
{
    return QStringLiteral("发现新版本 Ver %1.%2，是否升级该版本？\r\n%3\r\n\r\n【是】升级\r\n【否】下次再说\r\n【取消】忽略这个版本")
        .arg(info.major)
        .arg(info.minor)
        .arg(QString::fromStdString(info.releaseNote));
}

YesOutcome answerYes(const NewVersionInfo& info, const std::string& trustAnchorPem)
{
    YesOutcome out;
    if (trustAnchorPem.empty()) {
        out.message = QStringLiteral("这个程序不能在此安装更新，请向供应商索取新版本的安装程序。");
        return out;
    }
    if (info.installerPath.empty()) {
        out.message = QStringLiteral("下载新版本失败!\n") + QString::fromStdString(info.downloadError);
        return out;
    }
    std::string error;
    if (!verifyDetachedSignature(info.installerPath, info.signaturePath, trustAnchorPem, &error)) {
        out.message = QStringLiteral("新版本的安装程序未通过签名验证，没有运行。\n") + QString::fromStdString(error);
        return out;
    }
    out.install = true;
    out.installer = info.installerPath;
    return out;
}

bool rememberIgnoredVersion(const fs::path& settingsFile, const NewVersionInfo& info)
{
    return writeProfileString(settingsFile, kParamSection, kIgnoreVersionKey, versionText(info.major, info.minor));
}

void discardDownload(const NewVersionInfo& info)
{
    if (info.installerPath.empty())
        return;
    std::error_code ec;
    fs::remove_all(info.installerPath.parent_path(), ec);
}

} // namespace vz::app
