// The browser window under Xvfb over fixture pages from a loopback server: the
// getters at load time, the parameter slots across windows, OnSaveAs through
// the download dialog, the header rule, swallowed keys, and no bridge for
// other origins.
#include "net/browser/client_pw_dlg.h"
#include "net/browser/param_slots.h"
#include "net/login/agent_identity.h"
#include "net/http/dlg_down.h"
#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"
#include "platform/testing/recording_uiservices.h"

#include "ui_browser_dialog.h"
#include "ui_download_dialog.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

using vz::browser::BrowserContext;
using vz::nettest::PeerProcess;
using vz::nettest::ReadFile;
using vz::nettest::TempFolder;
using vz::nettest::WriteFile;

const std::string kServer = NET_BROWSER_TEST_DIR "/page_server.py";

// Runs `action` once on the first visible top-level widget of type W for which
// `ready` holds, from inside whatever modal loop is running by then. The watch
// ends with the returned timer, at the latest with the test.
template <typename W>
std::unique_ptr<QTimer> WhenShown(std::function<bool(W*)> ready, std::function<void(W*)> action)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    // The raw pointer is enough: the connection goes away with the timer, so the lambda is not
    // called after it.
    QObject::connect(t, &QTimer::timeout, [t, ready, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* w = qobject_cast<W*>(widget);
            if (w && w->isVisible() && ready(w)) {
                // Stopped before the action runs, because the action may enter an event loop of
                // its own or destroy the widget, and another tick would then run it a second time.
                t->stop();
                action(w);
                return;
            }
        }
    });
    // A nested modal loop dispatches timers as well, which is how the action gets its turn while
    // the test's own code is blocked.
    t->start(50);
    return timer;
}

// Two servers hand out the same pages from one folder on different ports, so a page from `other`
// differs from the configured server's in its origin and in nothing else. Tests adjust `context`
// first, then call open() and talk to the page through js().
class BrowserWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pages are copied so that a test can add files to the served folder without touching
        // the sources.
        for (const auto& page : fs::directory_iterator(NET_BROWSER_TEST_DIR "/pages"))
            fs::copy_file(page.path(), fs::path(root.path()) / page.path().filename());
        context.serverHost = QStringLiteral("127.0.0.1");
        context.serverPort = QString::number(server.port());
        // A page sees these, in order, as its id, name, xm and type.
        context.agent = {"A1024", "kaishi", "张三", "2"};
    }

    QString serverUrl(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.port()).arg(path);
    }
    QString otherUrl(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(other.port()).arg(path);
    }

    // Shows a window on `url` and waits until its page has loaded.
    void open(const QString& url, int width = 0, int height = 0, int depth = 0)
    {
        // A second open() in one test builds the new window first and destroys the old one on
        // assignment.
        dialog = std::make_unique<CClientPWDlg>(context, url, width, height, nullptr, depth);
        // Attached before show(), so a page that ends its window while it loads, as child.html
        // does, is still recorded.
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        QSignalSpy loaded(dialog->view()->page(), &QWebEnginePage::loadFinished);
        dialog->show();
        // A failed ASSERT leaves open() alone; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(loaded.wait(30000)) << url.toStdString();
        ASSERT_TRUE(loaded.at(0).at(0).toBool()) << url.toStdString();
    }

    // Turns the engine's callback into a return value by running the event loop until it fires.
    // That same loop serves the bridge calls and child windows the script causes. The limit is
    // generous because OpenDlg and OnSaveAs hold the script until their dialogs end.
    QVariant js(const QString& script)
    {
        QVariant result;
        bool done = false;
        dialog->view()->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000)) << "the page did not answer";
        return result;
    }

    // Declaration order matters: the processes below take root's path as an argument while the
    // members are being initialised. Destruction runs backwards, so the spy and the dialog are
    // gone before the servers stop and the folders are removed.
    TempFolder root;
    TempFolder otherRoot;
    TempFolder out;
    PeerProcess server{kServer, {"--root", root.path(), "--log", root.path() + "/requests.log"}};
    PeerProcess other{kServer, {"--root", root.path()}};
    BrowserContext context;
    // Records the message boxes and save dialogs the window asks for; the save dialogs take their
    // answers from pathAnswers.
    vz::testing::RecordingUiServices ui;
    std::unique_ptr<CClientPWDlg> dialog;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(BrowserWindow, InlineScriptReadsEveryGetterWhileTheDocumentLoads)
{
    open(serverUrl("getters.html"));
    // The page collected the answers in window.seen while loading; one JSON string brings them all
    // over in a single call.
    const QJsonObject seen = QJsonDocument::fromJson(js("JSON.stringify(window.seen)").toString().toUtf8()).object();
    EXPECT_EQ(seen.value("id").toString(), "A1024");
    EXPECT_EQ(seen.value("type").toString(), "2");
    EXPECT_EQ(seen.value("name").toString(), "kaishi");
    EXPECT_EQ(seen.value("xm").toString(), "张三");
    EXPECT_EQ(seen.value("server").toString(), "127.0.0.1");
    EXPECT_EQ(seen.value("back").toString(), "");
    // The default of -1 tells a missing or non-numeric answer from a real 0.
    EXPECT_EQ(seen.value("del").toInt(-1), 0);
}

TEST_F(BrowserWindow, CraftedNameStaysText)
{
    // The name tries to leave a double-quoted literal, a script element and a single-quoted
    // string. Each piece would set window.pwned if it ran, so the final check for undefined covers
    // them together.
    const QString crafted = QStringLiteral("\"</script><script>window.pwned=1</script>\\'); window.pwned=2; ('");
    context.agent.name = crafted.toStdString();
    // U+2028 used to count as a line end inside JavaScript string literals, so unescaped it could
    // break the script apart.
    context.agent.personalName = "x\u2028y";
    open(serverUrl("getters.html"));
    EXPECT_EQ(js("window.seen.name").toString(), crafted);
    EXPECT_EQ(js("document.getElementById('name').textContent").toString(), crafted);
    EXPECT_EQ(js("window.seen.xm").toString(), QStringLiteral("x\u2028y"));
    EXPECT_EQ(js("typeof window.pwned").toString(), "undefined");
}

TEST_F(BrowserWindow, ParamsInTheSameWindowAndInAChildWindow)
{
    open(serverUrl("plain.html"));
    // The space, & and = would split or change the query if they were sent unencoded. Slot 3 does
    // not exist and reads as an empty string.
    EXPECT_EQ(js("external.SetParam('甲 乙', 'b&c=d'); [external.GetParam(1), external.GetParam(2), external.GetParam(3)]")
                  .toStringList(),
              (QStringList{"甲 乙", "b&c=d", ""}));
    // The call returns only once the child has run its page and ended with OK.
    EXPECT_EQ(js("[external.OpenDlg('child.html', 400, 300), external.GetParam(1), external.GetParam(2)]").toStringList(),
              (QStringList{"1", "甲 乙|child", "b&c=d|child"}));
    // The child's end must leave its opener open and without a result.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(finished->isEmpty());
}

TEST_F(BrowserWindow, SizedWindowHidesMinimiseAndKeepsCloseAtTheRightEdge)
{
    open(serverUrl("plain.html"), 400, 300);
    EXPECT_EQ(dialog->size(), QSize(400, 300));
    EXPECT_FALSE(dialog->ui().minimiseButton->isVisible());
    // QRect::right() is the last column inside the rectangle. A window 400 wide has columns 0 to
    // 399, so 399 means flush with the edge.
    EXPECT_EQ(dialog->ui().closeButton->geometry().right(), 399);
    // click() runs its handlers before it returns, which is why the count is checked without
    // waiting.
    dialog->ui().closeButton->click();
    ASSERT_EQ(finished->size(), 1);
    EXPECT_EQ(finished->at(0).at(0).toInt(), CClientPWDlg::kResultCancel);
}

TEST_F(BrowserWindow, NestingIsBounded)
{
    // Two levels below the limit: this page's child may open, the grandchild may not.
    open(serverUrl("plain.html"), 0, 0, CClientPWDlg::kMaxDepth - 2);
    // Slot 1 is emptied first so that nothing from an earlier test is mixed in. The leading 1 is
    // the child's own OK result; the -1 in the slot reports the grandchild that was refused.
    EXPECT_EQ(js("external.SetParam('', ''); [external.OpenDlg('nest.html', 320, 200), external.GetParam(1)]").toStringList(),
              (QStringList{"1", ",-1"}));
}

TEST_F(BrowserWindow, OpenerClosedWhileItsChildIsOpen)
{
    open(serverUrl("plain.html"));
    // The opener was created with depth 0 and its child has depth 1, which is how the watch tells
    // them apart. The QPointer turns null once the child is destroyed.
    QPointer<CClientPWDlg> child;
    // From inside the child's modal run: the opener goes first, taking the child with it.
    const auto watch = WhenShown<CClientPWDlg>(
        [](CClientPWDlg* w) { return w->depth() == 1; },
        [&](CClientPWDlg* w) {
            child = w;
            // Destroys the opener while its OpenDlg call is still waiting further up the stack;
            // `w` must not be used after this.
            dialog.reset();
        });
    // Called directly and not through js(), because the page disappears during the call and there
    // may be no answer to wait for.
    dialog->view()->page()->runJavaScript("external.OpenDlg('plain.html', 300, 200)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog && child.isNull(); }, 30000));
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<CClientPWDlg*>(w) != nullptr; }));
}

TEST_F(BrowserWindow, OnSaveAsDownloadsTheServersFileByteForByte)
{
    // The fixed seed gives the same 70000 bytes on each run. They include zeros and line ends,
    // which text handling on the way to disk would damage.
    std::mt19937 random(7);
    std::string bytes(70000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    fs::create_directories(fs::path(root.path()) / "files");
    WriteFile(root.path() + "/files/报告.pdf", bytes);
    const QString saved = QString::fromStdString(out.file("saved"));
    // The answer has no suffix, so the file is expected under "saved.pdf", with the extension
    // taken from OnSaveAs's third argument.
    ui.pathAnswers.push_back(saved);
    // The download dialog waits with "打开文件" once done; the operator returns.
    const auto watch = WhenShown<CDlgDown>(
        [](CDlgDown* d) { return d->ui().actionButton->text() == QStringLiteral("打开文件"); },
        [](CDlgDown* d) { d->ui().backButton->click(); });

    open(serverUrl("plain.html"));
    // This does not return until the download dialog is closed, so the watch has to be in place
    // beforehand.
    EXPECT_EQ(js("external.OnSaveAs('files/报告.pdf', '报告', 'pdf')").toInt(), 1);
    EXPECT_EQ(ReadFile(saved.toStdString() + ".pdf"), bytes);
    const auto dialogs = ui.callsOf(vz::testing::UiCall::Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "报告");
    EXPECT_EQ(dialogs[0].filter, "文件类型(*.pdf)|*.pdf||");
    // The request must carry the GBK bytes, B1 A8 for 报 and B8 E6 for 告, not the UTF-8 ones. The
    // newline in the search pins the end of the logged path.
    EXPECT_NE(ReadFile(root.path() + "/requests.log").find("/files/%B1%A8%B8%E6.pdf\n"), std::string::npos);
}

TEST_F(BrowserWindow, OnSaveAsCancelledOrRefusedWritesNothing)
{
    open(serverUrl("plain.html"));
    // No answer scripted: the save dialog is cancelled.
    EXPECT_EQ(js("external.OnSaveAs('files/x.rar', 'x', 'rar')").toInt(), 0);
    ASSERT_EQ(ui.callsOf(vz::testing::UiCall::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(ui.callsOf(vz::testing::UiCall::Kind::SaveFile)[0].filter, "文件类型(*.rar)|*.rar||");
    // A path that would split the request line asks for nothing at all.
    ui.pathAnswers.push_back(QString::fromStdString(out.file("never")));
    // The doubled backslashes reach JavaScript as \r and \n, so the page itself passes real line
    // breaks.
    EXPECT_EQ(js("external.OnSaveAs('files/x.doc\\r\\nX-Injected: 1', 'x', 'doc')").toInt(), 0);
    // Still 1, the dialog of the cancelled call: the refusal came before a dialog was shown. With
    // a path queued, a dialog opened by mistake would be accepted and could leave a file in `out`.
    EXPECT_EQ(ui.callsOf(vz::testing::UiCall::Kind::SaveFile).size(), 1u);
    EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(BrowserWindow, HeaderRuleHidesOnlyPagesThatStyleIt)
{
    open(serverUrl("head.html"));
    EXPECT_EQ(js("getComputedStyle(document.getElementById('head')).display").toString(), "none");
    // The page's own colour still applies, so its style sheet was kept and just display was
    // overridden.
    EXPECT_EQ(js("getComputedStyle(document.getElementById('head')).backgroundColor").toString(), "rgb(0, 51, 102)");
    EXPECT_EQ(js("getComputedStyle(document.getElementById('content')).display").toString(), "block");

    open(serverUrl("nohead.html"));
    EXPECT_EQ(js("getComputedStyle(document.getElementById('head')).display").toString(), "block");
    const std::string served = ReadFile(root.path() + "/nohead.html");
    // Comparing with the served file shows that no style element was added. The file's first line
    // is dropped because outerHTML starts at the html element, and newlines are ignored because
    // parsing can move them.
    EXPECT_EQ(js("document.documentElement.outerHTML").toString().remove('\n'),
              QString::fromStdString(served).section("\n", 1).remove('\n'));
}

TEST_F(BrowserWindow, EnterF5AndEscapeNeitherCloseNorReload)
{
    open(serverUrl("keys.html"));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->view()->setFocus();
    // The view passes its focus on to an inner widget, so the proxy is the one to look for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->view()->focusProxy(); }, 10000));
    js("document.getElementById('field').focus()");
    // Through the window, as the keyboard's keys arrive. The engine drops keys
    // until its input path is up, so the first letter goes again until it lands.
    QWindow* window = dialog->windowHandle();
    bool landed = false;
    for (int attempt = 0; attempt < 20 && !landed; ++attempt) {
        QTest::keyClick(window, Qt::Key_A);
        landed = QTest::qWaitFor([&] { return js("window.keys.length > 0").toBool(); }, 1000);
    }
    ASSERT_TRUE(landed) << "ordinary keys reach the page";
    // Removes what the attempts above left behind. The marker lives in the document's globals, so
    // a reload would wipe it.
    js("window.keys = []; window.marker = 42; document.getElementById('field').value = ''");
    QTest::keyClick(window, Qt::Key_A);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F5, Qt::Key_Escape})
        QTest::keyClick(window, key);
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    // The dialog's own handling of Enter and Escape, should a key reach it.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    // This letter closes the sequence: once the field holds "ab", the keys sent in between have
    // had their turn, and their absence from the page means something.
    QTest::keyClick(window, Qt::Key_B);
    ASSERT_TRUE(QTest::qWaitFor([&] { return js("document.getElementById('field').value").toString() == "ab"; }, 10000));
    EXPECT_EQ(js("window.marker").toInt(), 42) << "the page was reloaded";
    EXPECT_TRUE(js("window.submitted === undefined").toBool());
    // The page saw only the letters and the bare Control presses.
    EXPECT_EQ(js("window.keys.join(',')").toString().toStdString(), "a,Control,Control,b");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(finished->isEmpty());
}

TEST_F(BrowserWindow, OtherOriginsGetNoBridge)
{
    open(otherUrl("getters.html"));
    // The engine may offer a window.external of its own, so the check asks for GetUserId and not
    // just for the object.
    EXPECT_EQ(js("window.seen === null && !(window.external && window.external.GetUserId)").toBool(), true);
    // Not even with the window's own key.
    vz::browser::SetParams(QStringLiteral("kept"), QStringLiteral("kept"));
    // Spelled by hand with the valid token, so a wrong token cannot be the reason the call fails.
    const QString call = QStringLiteral(
        "(function () { var r = new XMLHttpRequest();"
        " r.open('GET', 'vidazo://bridge/SetParam?t=%1&a=x&a=y', false);"
        " try { r.send(); return r.status; } catch (e) { return -1; } })()").arg(dialog->bridgeToken());
    // A thrown error gives -1 and an answered refusal gives some other status; either will do as
    // long as it is not 200 and the slot keeps its value.
    EXPECT_NE(js(call).toInt(), 200);
    EXPECT_EQ(vz::browser::Param(1), "kept");
    EXPECT_TRUE(finished->isEmpty());

    open(otherUrl("plain.html"));
    js("document.getElementById('ButtonCancel').click()");
    // There is no signal for something that does not happen, so the check follows a fixed pause.
    QTest::qWait(300);
    EXPECT_TRUE(finished->isEmpty()) << "the event map is the bridge's too";
}

TEST_F(BrowserWindow, RedirectToAnotherOriginGetsNoBridge)
{
    // The request starts at the configured server and ends elsewhere, so the decision has to
    // follow the address finally shown. Encoding keeps the target's own : and / inside the one
    // query value.
    open(serverUrl("redirect?to=" + QUrl::toPercentEncoding(otherUrl("plain.html"))));
    EXPECT_EQ(dialog->view()->url(), QUrl(otherUrl("plain.html")));
    EXPECT_EQ(js("window.bridged").toBool(), false);

    // And back on the server's own page the bridge is there again.
    QSignalSpy loaded(dialog->view()->page(), &QWebEnginePage::loadFinished);
    // Navigates within the same window, which shows that the bridge is decided anew for each
    // document and not once per window.
    js(QStringLiteral("location.href = '%1'").arg(serverUrl("plain.html")));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(js("window.bridged").toBool(), true);
}

TEST_F(BrowserWindow, FramesGetNoBridgeWhateverTheirOrigin)
{
    // The second inner page comes from the server's own origin and would pass the origin check, so
    // it has to be turned away for being a frame.
    for (const QString& inner : {otherUrl("plain.html"), serverUrl("plain.html")}) {
        open(serverUrl("frame.html?src=" + QUrl::toPercentEncoding(inner)));
        EXPECT_TRUE(js("!!window.external.GetUserId").toBool()) << "the page around the frame has it";
        // The frame's report can arrive after the outer page has finished loading.
        ASSERT_TRUE(QTest::qWaitFor([&] { return js("window.frameReports.length").toInt() > 0; }, 10000));
        // Joining the reports also reveals an unexpected second one, which a look at the first
        // entry would miss.
        EXPECT_EQ(js("window.frameReports.join(',')").toString(), "false") << inner.toStdString();
    }
}

TEST_F(BrowserWindow, PageButtonsEndTheWindow)
{
    open(serverUrl("plain.html"));
    js("document.getElementById('ButtonCancel').click()");
    // The window may have ended by the time js() returns. wait() looks for a further signal, so
    // the count has to be checked first.
    ASSERT_TRUE(finished->count() == 1 || finished->wait(10000));
    EXPECT_EQ(finished->at(0).at(0).toInt(), CClientPWDlg::kResultCancel);

    open(serverUrl("child.html"));  // clicks its ButtonOK as it loads
    ASSERT_TRUE(finished->count() == 1 || finished->wait(10000));
    EXPECT_EQ(finished->at(0).at(0).toInt(), CClientPWDlg::kResultOk);
}

TEST_F(BrowserWindow, PressOnThePageElementMovesTheWindow)
{
    open(serverUrl("move.html"));
    dialog->move(100, 100);
    // The window system may apply a move later, and the comparisons below need the window to be in
    // place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->pos() == QPoint(100, 100); }, 5000));
    QWindow* window = dialog->windowHandle();
    // Nothing moves for a press outside the element.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 150));
    QTest::mouseMove(window, QPoint(90, 190));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(90, 190));
    QTest::qWait(300);
    EXPECT_EQ(dialog->pos(), QPoint(100, 100));

    // The page answers the press on a child of "page" with MOVE, which comes a
    // little later; from then on the window follows the pointer.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 20));
    int step = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Alternates between x = 21 and x = 20, because a move to the point where the pointer
        // already is may produce no event.
        QTest::mouseMove(window, QPoint(20 + (++step % 2), 20));
        return dialog->pos() != QPoint(100, 100);
    }, 10000));
    const QPoint target(300, 250);  // where the pointer goes, on the screen
    // mouseMove takes window coordinates, so the window's current position is subtracted from the
    // screen point.
    QTest::mouseMove(window, target - dialog->pos());
    // The pressed point (20, 20) stays under the pointer, so a pointer at (300, 250) puts the
    // window's corner at (280, 230).
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->pos() == target - QPoint(20, 20); }, 5000))
        << dialog->pos().x() << "," << dialog->pos().y();
    QTest::mouseRelease(window, Qt::LeftButton, {}, target - dialog->pos());
    const QPoint settled = dialog->pos();
    QTest::mouseMove(window, QPoint(5, 5));
    QTest::qWait(300);
    EXPECT_EQ(dialog->pos(), settled) << "released: no more moving";
}

TEST_F(BrowserWindow, AlertIsAnOrdinaryMessageBox)
{
    open(serverUrl("plain.html"));
    // The alert ends up in the recording services and not in a box on the screen, so no one has to
    // dismiss it.
    js("alert('报告已生成')");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.messages().isEmpty(); }, 10000));
    EXPECT_EQ(ui.messages(), QStringList{"报告已生成"});
}

TEST_F(BrowserWindow, BuiltInPageUsesTheBridge)
{
    // Stored before the window opens, because the page shows them as part of its loading.
    vz::browser::SetParams(QStringLiteral("参数一"), QStringLiteral("参数二"));
    // An empty address selects the built-in page.
    open(QString());
    EXPECT_EQ(dialog->view()->url(), CClientPWDlg::builtInPage());
    EXPECT_EQ(js("document.getElementById('userXm').textContent").toString(), "张三");
    EXPECT_EQ(js("document.getElementById('server').textContent").toString(), "127.0.0.1");
    EXPECT_EQ(js("document.getElementById('param2').value").toString(), "参数二");
    EXPECT_EQ(js("getComputedStyle(document.getElementById('head')).display").toString(), "none");
    js("document.getElementById('setDirty').click()");
    // Checked without a wait: SetDirty is a synchronous request, so the flag is set before the
    // click's script returns.
    EXPECT_TRUE(dialog->dirty());
    EXPECT_EQ(dialog->windowTitle(), "Vidazo 网络服务");

    QTest::qWait(300);  // let the page paint before the picture is taken
    const QImage shot = dialog->grab().toImage();
    EXPECT_EQ(shot.size(), dialog->size());
    // The picture is written only when the variable names a folder; otherwise its size alone is
    // compared.
    if (const char* folder = std::getenv("VIDAZO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(folder)).filePath("browser_window.png")));
    }
}

} // namespace

namespace {

TEST(BrowserWebServiceWindow, OneModelessWindowForTheAgentLoggedInNow)
{
    // The identity is shared by the whole process, so it is set before the window is made and
    // cleared at the end to keep it out of later tests.
    vz::net::setAgentIdentity({"U7", "agent7", "李四", "2"});
    QWidget mainWindow;
    mainWindow.show();
    QPointer<CClientPWDlg> window = CClientPWDlg::showWebService(&mainWindow, QStringLiteral("127.0.0.1"),
                                                                 QStringLiteral("80"));
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isModal());
    // A second request must hand back the window that is already open.
    EXPECT_EQ(CClientPWDlg::showWebService(&mainWindow, QStringLiteral("127.0.0.1"), QStringLiteral("80")), window.data());
    // Attached after the window was created, which is early enough as long as no event loop runs
    // in between: the load finishes through that loop.
    QSignalSpy loaded(window->view()->page(), &QWebEnginePage::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    bool done = false;
    QString shown;
    // This test has no fixture and thus no js(), so it waits for the callback itself.
    window->view()->page()->runJavaScript("document.getElementById('userXm').textContent", [&](const QVariant& v) {
        shown = v.toString();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_EQ(shown, "李四");
    window->ui().closeButton->click();
    // The QPointer turns null on destruction, not on closing, and the wait leaves room for a
    // deletion deferred to the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000)) << "a closed window is freed";
    vz::net::clearAgentIdentity();
}

} // namespace
