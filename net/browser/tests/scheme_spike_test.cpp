// The road every waiting call of the page bridge takes: a synchronous request
// from the page to the program's own URL scheme, answered only once the program
// has finished what it does meanwhile (a modal window with a page of its own).
#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace {

using vz::nettest::PeerProcess;
using vz::nettest::TempFolder;
using vz::nettest::WriteFile;

const char* const kScheme = "vzspike";

// Answers "echo" at once and hands "wait" to the test, which replies later.
class SpikeHandler : public QWebEngineUrlSchemeHandler {
public:
    std::function<void(QWebEngineUrlRequestJob*)> onWait;
    QList<QUrl> initiators;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        initiators << job->initiator();
        if (job->requestUrl().path() == QLatin1String("/wait") && onWait) {
            onWait(job);
            return;
        }
        reply(job, job->requestUrl().query().toUtf8());
    }
    static void reply(QWebEngineUrlRequestJob* job, const QByteArray& text)
    {
        auto* body = new QBuffer(job);
        body->setData(text);
        job->reply("text/plain", body);
    }
};

QVariant RunScript(QWebEnginePage& page, const QString& script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << "the page did not answer";
    return result;
}

bool Load(QWebEnginePage& page, const QUrl& url)
{
    bool finished = false, ok = false;
    auto c = QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool success) {
        finished = true;
        ok = success;
    });
    page.load(url);
    const bool loaded = QTest::qWaitFor([&] { return finished; }, 30000);
    QObject::disconnect(c);
    return loaded && ok;
}

const char* const kSyncCall =
    "(function (path) { var r = new XMLHttpRequest(); r.open('GET', 'vzspike://bridge' + path, false);"
    " try { r.send(); return r.status + ':' + r.responseText; } catch (e) { return 'failed:' + e; } })";

class BrowserSchemeSpike : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(root.file("page.html"), "<!DOCTYPE html><html><body>page</body></html>");
        profile.installUrlSchemeHandler(kScheme, &handler);
    }
    QUrl url(const char* path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server.port()).arg(path)); }

    TempFolder root;
    PeerProcess server{NET_BROWSER_TEST_DIR "/page_server.py", {"--root", root.path()}};
    SpikeHandler handler;
    QWebEngineProfile profile;
};

TEST_F(BrowserSchemeSpike, ServerPageGetsASynchronousAnswer)
{
    QWebEnginePage page(&profile);
    ASSERT_TRUE(Load(page, url("page.html")));
    EXPECT_EQ(RunScript(page, QString::fromLatin1(kSyncCall) + "('/echo?abc')").toString(), "200:abc");
    ASSERT_FALSE(handler.initiators.isEmpty());
    EXPECT_EQ(handler.initiators.last(), QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())));
}

TEST_F(BrowserSchemeSpike, AnswerWaitsForAModalWindowWhosePageCallsToo)
{
    QWebEnginePage page(&profile);
    ASSERT_TRUE(Load(page, url("page.html")));
    QString childAnswer;
    handler.onWait = [&](QWebEngineUrlRequestJob* job) {
        // Not inside the handler: the modal run starts once the request has been taken.
        QTimer::singleShot(0, [&, job] {
            QDialog dialog;
            auto* view = new QWebEngineView(&dialog);
            auto* childPage = new QWebEnginePage(&profile, view);
            view->setPage(childPage);
            (new QVBoxLayout(&dialog))->addWidget(view);
            QObject::connect(childPage, &QWebEnginePage::loadFinished, [&, childPage](bool) {
                childPage->runJavaScript(QString::fromLatin1(kSyncCall) + "('/echo?child')", [&](const QVariant& v) {
                    childAnswer = v.toString();
                    dialog.accept();
                });
            });
            childPage->load(url("page.html"));
            QTimer::singleShot(30000, &dialog, &QDialog::reject);
            dialog.exec();
            SpikeHandler::reply(job, ("after " + childAnswer).toUtf8());
        });
    };
    EXPECT_EQ(RunScript(page, QString::fromLatin1(kSyncCall) + "('/wait')").toString(), "200:after 200:child");
}

} // namespace

int main(int argc, char** argv)
{
    if (::getuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
