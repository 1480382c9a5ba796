// The start-up page in the embedded browser and the start-up sequence around it.
#include "app/core/main_controller.h"
#include "app/core/startup_password.h"
#include "app/tests/test_support.h"
#include "app/ui/login_dialog.h"
#include "app/ui/startup.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/testing/temp_env.h"

#include <QApplication>
#include <QSignalSpy>
#include <QPointer>
#include <QTimer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using testing::TempFolder;

// Opens the page, waits until its bridge is connected, and clicks like a person.
class AppStartupPageTest : public ::testing::Test {
protected:
    void open(const std::string& record)
    {
        dialog = std::make_unique<CDlgLogin>(record);
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        // The spy has to exist before the dialog opens, or an early loadFinished would be missed.
        QSignalSpy loaded(dialog->page()->page(), &QWebEnginePage::loadFinished);
        dialog->open();
        ASSERT_TRUE(loaded.wait(30000));
        ASSERT_TRUE(loaded.at(0).at(0).toBool());
        // A loaded page is not yet a connected one: the bridge comes up later, and a click before
        // that would not reach the program. So the page is asked again and again for up to 20
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return js("bridge !== null").toBool(); }, 20000));
    }

    // Turns the asynchronous script call into a blocking one by running the event loop until the
    // callback has fired. Without an answer in 10 seconds the test fails and the result is an
    // invalid QVariant.
    QVariant js(const QString& script)
    {
        QVariant result;
        bool done = false;
        dialog->page()->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << "the page did not answer";
        return result;
    }

    int finish()
    {
        // wait() notices only signals that arrive after it is called, so one already recorded has
        // to be looked for first. The -1 for "still open" differs from both Rejected (0) and
        // Accepted (1).
        if (finished->isEmpty() && !finished->wait(3000))
            return -1;
        return finished->at(0).at(0).toInt();
    }

    // Declared before the dialog, so that it is still there to take messages while the dialog is
    // destroyed.
    vz::testing::RecordingUiServices ui;
    std::unique_ptr<CDlgLogin> dialog;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(AppStartupPageTest, CancelEndsTheDialogRejected)
{
    open("");
    // The computed style counts what the stylesheet hides as well, not just the inline attribute.
    EXPECT_EQ(js("getComputedStyle(document.getElementById('passwordRow')).display").toString(), "none");
    js("document.getElementById('ButtonCancel').click()");
    EXPECT_EQ(finish(), QDialog::Rejected);
}

TEST_F(AppStartupPageTest, OkWithoutPasswordAdmits)
{
    open("");
    js("document.getElementById('ButtonOK').click()");
    EXPECT_EQ(finish(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(AppStartupPageTest, SetPasswordAdmitsOnlyTheRightOne)
{
    open(makePasswordRecord("kaishi2024"));
    EXPECT_EQ(js("getComputedStyle(document.getElementById('passwordRow')).display").toString(), "block");
    js("document.getElementById('Password').value = 'kaishi2023'; document.getElementById('ButtonOK').click()");
    // The click travels to the program asynchronously, so the message may arrive after js() has
    // returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.messages().isEmpty(); }, 10000));
    EXPECT_EQ(ui.messages(), QStringList{"密码错误!"});
    EXPECT_EQ(ui.callsOf(vz::testing::UiCall::Kind::MessageBox).at(0).caption, "错误");
    // Gives a dialog that closes after the message time to do so; checked at once, it would look
    // open either way.
    QTest::qWait(200);
    EXPECT_TRUE(dialog->isVisible());

    // The same dialog must take a second try after a refusal.
    js("document.getElementById('Password').value = 'kaishi2024'; document.getElementById('ButtonOK').click()");
    EXPECT_EQ(finish(), QDialog::Accepted);
}

TEST_F(AppStartupPageTest, PageCannotLeaveTheProgramsOwnPages)
{
    open("");
    js("location.href = 'https://example.com/'");
    // A refused navigation gives the test no signal to wait for, so it pauses for a fixed time
    // before looking at the address.
    QTest::qWait(500);
    EXPECT_EQ(dialog->page()->url(), CDlgLogin::pageUrl());
}

TEST(AppStartup, CancelOnTheStartupPageEndsWithoutAMainWindow)
{
    vz::test::TempHome home;
    TempFolder dir;
    vz::setProgramFolderForTesting(dir.path());
    bool mainWindowRan = false;
    StartupSteps steps;
    // Replacing the login step keeps the browser page out of this test and leaves only the
    // sequence around it.
    steps.login = [] { return LoginOutcome::Cancelled; };
    steps.mainWindow = [&](MainController&) {
        mainWindowRan = true;
        return 0;
    };
    EXPECT_EQ(startProgram(steps), 0);
    EXPECT_FALSE(mainWindowRan);
    // Neither a shipped nor a user settings file exists here, so this address is the built-in
    // default. It is loaded even when the login is cancelled.
    EXPECT_EQ(appSettings().baseUrl, "http://127.0.0.1:80/");
    EXPECT_TRUE(fs::is_empty(dir.path())) << "start-up writes nothing";
    vz::setProgramFolderForTesting({});
}

// Runs `script` on the real start-up page once its bridge is up, from inside its
// modal run; stops after that.
void actOnStartupPage(const QString& script)
{
    struct State {
        QPointer<CDlgLogin> target;  // the first page seen; never the next run's
        bool bound = false;
        bool clicked = false;
    };
    // Shared between the timer and the script callbacks, because an answer may arrive after the
    // timer has gone.
    auto state = std::make_shared<State>();
    // Has no parent and so must delete itself. It does this once the script has run, or once the
    // page it was bound to has been destroyed, which the QPointer shows by turning null.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, script, state] {
        if (state->clicked || (state->bound && !state->target)) {
            timer->deleteLater();
            return;
        }
        // startProgram creates the dialog itself and hands out no pointer, so the page is looked
        // for among the top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* login = qobject_cast<CDlgLogin*>(w);
            if (!login || !login->isVisible() || (state->bound && login != state->target))
                continue;
            state->target = login;
            state->bound = true;
            // While the bridge is missing the expression gives false and the next tick tries
            // again; once it is up, the script runs and the comma operator makes the result true.
            // The script is placed inside parentheses, so it must be an expression: join several
            // steps with commas, not semicolons.
            login->page()->page()->runJavaScript(
                QStringLiteral("bridge !== null && (%1, true)").arg(script),
                [state](const QVariant& clicked) { state->clicked = state->clicked || clicked.toBool(); });
        }
    });
    // Only starts the polling and returns. The ticks fire inside the modal loop of the dialog that
    // startProgram opens afterwards.
    timer->start(200);
}

void clickOnStartupPage(const QString& button)
{
    actOnStartupPage(QStringLiteral("document.getElementById('%1').click()").arg(button));
}

TEST(AppStartup, CancelOnTheRealStartupPageEndsTheProgram)
{
    vz::test::TempHome home;
    TempFolder dir;
    vz::setProgramFolderForTesting(dir.path());
    vz::testing::RecordingUiServices ui;
    int mainWindows = 0;
    StartupSteps steps;
    steps.mainWindow = [&](MainController&) { return ++mainWindows; };

    // Must come before startProgram, which blocks until the page has been answered.
    clickOnStartupPage(QStringLiteral("ButtonCancel"));
    EXPECT_EQ(startProgram(steps), 0);
    EXPECT_EQ(mainWindows, 0);

    clickOnStartupPage(QStringLiteral("ButtonOK"));
    // This 1 is the stub's own return value passed through, not a refusal; the counter below
    // confirms that the main window ran.
    EXPECT_EQ(startProgram(steps), 1);
    EXPECT_EQ(mainWindows, 1);
    vz::setProgramFolderForTesting({});
}

TEST(AppStartup, LeavingTheRealStartupPageAfterAWrongPasswordIsARefusal)
{
    vz::test::TempHome home;
    TempFolder dir;
    vz::setProgramFolderForTesting(dir.path());
    // Asked for only after the temporary home and the program folder are set, so that the path
    // matches the one start-up will use.
    const auto file = passwordFile();
    ASSERT_TRUE(file);
    ASSERT_TRUE(writePasswordRecord(*file, makePasswordRecord("kaishi2024")));
    vz::testing::RecordingUiServices ui;
    int mainWindows = 0;
    StartupSteps steps;
    steps.mainWindow = [&](MainController&) { return ++mainWindows; };

    // The page's calls reach the program in order: the refusal, then the cancel.
    actOnStartupPage(QStringLiteral("document.getElementById('Password').value = 'kaishi2023', "
                                    "document.getElementById('ButtonOK').click(), "
                                    "document.getElementById('ButtonCancel').click()"));
    // Cancelling alone ends with 0, but after a wrong password it ends with 1. The counter staying
    // at 0 shows that the 1 did not come from the stub.
    EXPECT_EQ(startProgram(steps), 1);
    EXPECT_EQ(ui.messages(), QStringList{"密码错误!"});
    EXPECT_EQ(mainWindows, 0);
    vz::setProgramFolderForTesting({});
}

TEST(AppStartup, OkRunsTheMainWindowWithTheUsersSettingsAndRecords)
{
    vz::test::TempHome home;
    // Sends the user's data below the temporary home, where the records folder is looked for
    // afterwards.
    home.env().set("XDG_DATA_HOME", (home.path() / "data").string());
    TempFolder dir;
    vz::setProgramFolderForTesting(dir.path());
    vz::testing::RecordingUiServices ui;
    StartupSteps steps;
    steps.login = [] { return LoginOutcome::Admitted; };
    steps.mainWindow = [&](MainController& controller) {
        EXPECT_TRUE(controller.loadRecordList());
        return 7;
    };
    // 7 is neither the 0 of a cancel nor the 1 of a refusal, so it can only be the main window's
    // own result.
    EXPECT_EQ(startProgram(steps), 7);
    EXPECT_EQ(appSettings().programFolder, dir.path());
    EXPECT_EQ(appSettings().settingsFile, home.path() / "config" / "vidazo" / "参数.ini");
    EXPECT_TRUE(fs::is_directory(home.path() / "data" / "vidazo" / "records" / "默认"));
    EXPECT_TRUE(fs::is_empty(dir.path())) << "the program folder is read-only once installed";
    vz::setProgramFolderForTesting({});
}

TEST(AppStartup, ASecondInstanceSaysSoAndEndsWithoutTouchingTheWorkFolder)
{
    vz::test::TempHome home;
    TempFolder dir;
    vz::setProgramFolderForTesting(dir.path());
    vz::testing::RecordingUiServices ui;
    int mainWindows = 0;
    StartupSteps second;
    second.login = [] { return LoginOutcome::Admitted; };
    // The comma operator counts the run but returns 0, so that a 1 from startProgram can only mean
    // a refusal.
    second.mainWindow = [&](MainController&) { return ++mainWindows, 0; };
    // Copied before its main window is replaced: the outer run starts the inner one from within
    // its own main window, while the first instance is still active.
    StartupSteps steps = second;
    steps.mainWindow = [&](MainController&) {
        ++mainWindows;
        // The running instance's capture, not yet copied into a record.
        const auto work = vz::workFolder();
        vz::test::writeBytes(*work / "右手拇指_a.bmp", "capture");
        EXPECT_EQ(startProgram(second), 1) << "a second start while this one runs";
        // The file stands for unsaved work of the first instance; a second start that emptied or
        // refilled the work folder would lose it.
        EXPECT_EQ(vz::test::readBytes(*work / "右手拇指_a.bmp"), "capture");
        return 0;
    };
    EXPECT_EQ(startProgram(steps), 0);
    // Counts the outer run alone: the refused start never reached its main window, although its
    // login step would have admitted it.
    EXPECT_EQ(mainWindows, 1);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("程序已经在运行!"))) << ui.messages()[0].toStdString();
    EXPECT_EQ(startProgram(second), 0) << "free again once the first has ended";
    EXPECT_EQ(mainWindows, 2);
    vz::setProgramFolderForTesting({});
}

TEST(AppStartup, TheShippedSettingsFileSeedsTheUsersOnceAndIsNotCopiedAgain)
{
    vz::test::TempHome home;
    TempFolder dir;
    vz::setProgramFolderForTesting(dir.path());
    ASSERT_TRUE(writeProfileString(dir / "参数.ini", "参数", "IP", "10.1.2.3"));
    StartupSteps steps;
    // A cancelled login is enough here, because the settings file is copied before the outcome of
    // the login matters.
    steps.login = [] { return LoginOutcome::Cancelled; };
    EXPECT_EQ(startProgram(steps), 0);
    const fs::path users = home.path() / "config" / "vidazo" / "参数.ini";
    EXPECT_EQ(profileString(users, "参数", "IP"), "10.1.2.3");
    // The shipped file sets only the host, so the port 80 is the default.
    EXPECT_EQ(appSettings().baseUrl, "http://10.1.2.3:80/");
    // The copy must be readable and writable by its owner alone, mode 0600, whatever mode the
    // shipped file has.
    EXPECT_EQ(fs::status(users).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The user's own settings are kept as they are, whatever ships later.
    ASSERT_TRUE(writeProfileString(users, "参数", "IP", "192.168.0.9"));
    ASSERT_TRUE(writeProfileString(dir / "参数.ini", "参数", "IP", "10.9.9.9"));
    // The user's file and the shipped one now hold different hosts, neither of them the first one,
    // so the value read afterwards shows which file won.
    EXPECT_EQ(startProgram(steps), 0);
    EXPECT_EQ(profileString(users, "参数", "IP"), "192.168.0.9");
    EXPECT_EQ(appSettings().baseUrl, "http://192.168.0.9:80/");
    vz::setProgramFolderForTesting({});
}

} // namespace
} // namespace vz::app
