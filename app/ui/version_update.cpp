#include "app/ui/version_update.h"

#include "app/core/update_answer.h"
#include "platform/uiservices.h"

#include <QApplication>
#include <QDialog>

namespace vz::app {

VersionUpdate::VersionUpdate(QDialog* window, AppSettings& settings, VersionCheckConfig config)
    : QObject(window), window_(window), settings_(settings), trustAnchorPem_(config.trustAnchorPem),
      check_(std::make_unique<VersionCheck>(settings, std::move(config)))
{
}

VersionUpdate::~VersionUpdate()
{
    // The check posts to this object: it ends before the object does.
    check_.reset();
}

void VersionUpdate::start()
{
    check_->start([this](const NewVersionInfo& info) {
        QMetaObject::invokeMethod(this, [this, info] { OnNewVersion(info); }, Qt::QueuedConnection);
    });
}

void VersionUpdate::OnNewVersion(const NewVersionInfo& info)
{
    const QString caption = QStringLiteral("升级");
    const MessageResult answer = uiServices().messageBox(window_, newVersionQuestion(info), caption,
                                                         MessageButtons::YesNoCancel, MessageIcon::Question);
    if (answer == MessageResult::Yes) {
        const YesOutcome outcome = answerYes(info, trustAnchorPem_);
        if (outcome.install && uiServices().shellOpen(QString::fromStdString(outcome.installer.string()))) {
            closeProgram();
            emit answered();
            return;
        }
        uiServices().messageBox(window_,
                                outcome.install ? QStringLiteral("无法运行新版本的安装程序!") : outcome.message,
                                caption, MessageButtons::Ok, MessageIcon::Warning);
    } else if (answer == MessageResult::Cancel) {
        if (!rememberIgnoredVersion(settings_.settingsFile, info))
            uiServices().messageBox(window_, QStringLiteral("保存设置失败!"), caption, MessageButtons::Ok,
                                    MessageIcon::Warning);
    }
    discardDownload(info);
    emit answered();
}

// Every window of the program in front of the main window, then the main window.
void VersionUpdate::closeProgram()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window_ && w->isVisible())
            QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    if (window_)
        QMetaObject::invokeMethod(window_, [w = window_] {
            if (w)
                w->reject();  // the main window clears its work files on the way out
        }, Qt::QueuedConnection);
}

} // namespace vz::app
