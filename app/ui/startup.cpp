#include "app/ui/startup.h"

#include "app/core/app_settings.h"
#include "app/core/main_controller.h"
#include "app/core/startup_password.h"
#include "app/ui/login_dialog.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_translations.h"
#include "capture/relay/relay_binding.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/uiservices.h"

static void initResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(app);
}

namespace vz::app {
namespace {

LoginOutcome runLoginPage()
{
    const auto file = passwordFile();
    const StoredPassword stored = file ? readStoredPassword(*file) : StoredPassword{};
    if (stored.state == StoredPassword::State::Unreadable) {
        uiServices().messageBox(nullptr, QString::fromStdString(unreadablePasswordMessage(*file)),
                                QStringLiteral("错误"), MessageButtons::Ok, MessageIcon::Error);
        return LoginOutcome::Refused;
    }
    CDlgLogin login(stored.record);
    if (login.exec() == QDialog::Accepted)
        return LoginOutcome::Admitted;
    return login.bridge().refusals() > 0 ? LoginOutcome::Refused : LoginOutcome::Cancelled;
}

int runMainWindow(MainController& controller)
{
    CFingerDlg window(controller);
    window.bindLiveScanRelay = [] { return vz::capture::LoadLiveScanRelay() == 1; };
    if (!window.initialise())
        return window.exitCode();
    window.startVersionCheck();
    window.exec();
    return window.exitCode();
}

} // namespace

void initAppResources()
{
    static const bool done = (initResourcesOutsideNamespace(), true);
    (void)done;
}

namespace {

void showStartError(const QString& text, const std::string& detail)
{
    uiServices().messageBox(nullptr, text + QString::fromStdString(detail), QStringLiteral("错误"),
                            MessageButtons::Ok, MessageIcon::Error);
}

} // namespace

int startProgram(const StartupSteps& steps)
{
    initAppResources();
    installQtTranslations();
    AppSettings& settings = appSettings();
    settings.setProgramFolder(programFolder());
    // The program folder is read-only once installed: settings and records are the user's.
    std::string error;
    const auto config = configFolder(&error);
    const auto data = config ? dataFolder(&error) : std::nullopt;
    if (!config || !data) {
        showStartError(QStringLiteral("无法使用用户目录!\n"), error);
        return 1;
    }
    settings.setUserFolders(*config, *data);
    if (!seedSettingsFile(settings.programFolder, settings.settingsFile, &error))
        showStartError(QStringLiteral("无法复制设置文件!\n"), error);
    settings.readServerSettings();

    switch (steps.login ? steps.login() : runLoginPage()) {
    case LoginOutcome::Admitted:
        break;
    case LoginOutcome::Cancelled:
        return 0;
    case LoginOutcome::Refused:
        return 1;
    }

    const auto work = workFolder(&error);
    if (!work) {
        showStartError(QStringLiteral("无法使用工作目录!\n"), error);
        return 1;
    }
    // A second instance would share the work folder and clear the first one's capture.
    const InstanceLock instance(*work);
    if (!instance.held()) {
        showStartError(QStringLiteral("程序已经在运行!\n"), instance.error());
        return 1;
    }
    MainController controller(settings, *work);
    return steps.mainWindow ? steps.mainWindow(controller) : runMainWindow(controller);
}

} // namespace vz::app
