// The version check against loopback servers (Python http.server, TLS with a
// throwaway authority): the version file's shapes, the offered-version table,
// refused certificates, short and unannounced bodies, the signed installer, the
// probe without a fallback host, and the operator's three answers.
#include "app/core/update_answer.h"
#include "app/core/update_signature.h"
#include "app/core/version_check.h"
#include "app/ui/version_update.h"
#include "net/mail_dialog/tests/test_certificates.h"
#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace vz::app {
namespace {

using vz::nettest::PeerProcess;
using vz::nettest::ReadFile;
using vz::nettest::TempFolder;
using vz::nettest::TestCertificates;
using vz::nettest::WriteFile;

const std::string kPeerScript = APP_TEST_DIR "/update_peer.py";
const std::string kInfoPath = "/UpgrdateInfo/Collection/infos.json";

std::string info(int major, int minor, const std::string& file = "setup-5.6.run", const std::string& message = "修复了上传")
{
    return "{\"client\": {\"major\": " + std::to_string(major) + ", \"minor\": " + std::to_string(minor) +
           ", \"file\": \"" + file + "\", \"message\": \"" + message + "\"}}";
}

// A web server serving the files of `root`.
struct Server {
    TempFolder root;
    std::string log = root.file("requests.log");
    std::unique_ptr<PeerProcess> process;

    void start(const TestCertificates* certs, const std::string& cert = "good",
               const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--root", root.path(), "--log", log};
        if (certs)
            args.insert(args.end(), {"--cert", certs->cert(cert), "--key", certs->key(cert)});
        args.insert(args.end(), extra.begin(), extra.end());
        process = std::make_unique<PeerProcess>(kPeerScript, args);
    }
    void put(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(fs::path(root.file(path.substr(1))).parent_path());
        WriteFile(root.file(path.substr(1)), bytes);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(process->port()); }
    std::string requests() const { return fs::exists(log) ? ReadFile(log) : std::string(); }
};

TEST(AppVersionInfo, RepliesOfEveryShape)
{
    const struct {
        std::string reply;
        bool read;
        int major = 0, minor = 0;
        const char* file = "";
        const char* message = "";
    } cases[] = {
        {info(5, 6), true, 5, 6, "setup-5.6.run", "修复了上传"},
        {"\xEF\xBB\xBF" + info(6, 0), true, 6, 0, "setup-5.6.run", "修复了上传"},
        {"// the current release\n" + info(5, 7), true, 5, 7, "setup-5.6.run", "修复了上传"},
        {"{\"client\": {\"minor\": 9}}", true, 0, 9, "", ""},  // missing numbers read as 0
        {"{}", true, 0, 0, "", ""},
        {"{\"client\": {\"major\": 5, \"minor\": 6, \"message\": null}}", true, 5, 6, "", ""},
        {"not json", false},
        {"", false},
        {"[1, 2]", false},
        {"\"text\"", false},
        {"{\"client\": [5, 6]}", false},
        {"{\"client\": {\"major\": \"5\", \"minor\": 6}}", false},
        {"{\"client\": {\"major\": 5.5, \"minor\": 6}}", false},
        {"{\"client\": {\"major\": 5, \"minor\": true}}", false},
        {"{\"client\": {\"major\": 99999999999, \"minor\": 1}}", false},
        {"{\"client\": {\"major\": 5, \"minor\": 6, \"file\": 7}}", false},
        {"{\"client\": {\"major\": 5, \"minor\": 6, \"message\": {}}}", false},
    };
    for (const auto& c : cases) {
        const auto got = parseVersionInfo(c.reply);
        ASSERT_EQ(got.has_value(), c.read) << c.reply;
        if (!got)
            continue;
        EXPECT_EQ(got->major, c.major) << c.reply;
        EXPECT_EQ(got->minor, c.minor) << c.reply;
        EXPECT_EQ(got->file, c.file) << c.reply;
        EXPECT_EQ(got->message, c.message) << c.reply;
    }
}

TEST(AppVersionInfo, OfferedVersionTable)
{
    const struct {
        int major, minor;
        const char* ignored;
        bool offered;
    } cases[] = {
        {5, 5, "", false}, {5, 6, "", true},     {6, 0, "", true},      {4, 9, "", false},
        {5, 6, "5.6", false}, {5, 7, "5.6", true}, {0, 0, "", false},    {-1, 9, "", false},
        {5, 10, "5.1", true}, {6, 0, "6.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shouldOfferVersion(c.major, c.minor, c.ignored), c.offered)
            << c.major << "." << c.minor << " ignored " << c.ignored;
}

TEST(AppVersionInfo, InstallerNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"setup-5.6.run", "setup-5.6.run"}, {"v5.6/vidazo_setup.run", "vidazo_setup.run"},
        {"..\\..\\evil.run", "evil.run"},    {"", nullptr}, {"folder/", nullptr}, {"..", nullptr},
        {".profile", nullptr},              {"a b.run", nullptr}, {"安装.run", nullptr}, {"a;b", nullptr},
    };
    for (const auto& [server, local] : cases) {
        const auto got = installerFileName(server);
        EXPECT_EQ(got.value_or("<none>"), local ? local : "<none>") << server;
    }
}

class AppVersionCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certs_ = new TestCertificates; }
    static void TearDownTestSuite()
    {
        delete certs_;
        certs_ = nullptr;
    }

    void SetUp() override
    {
        settings.setProgramFolder(program.path());
        settings.setMainServer("127.0.0.1", std::to_string(closed.port()));
        config.workFolder = work.path();
        config.extraCaFile = certs_->ca();
        config.trustAnchorPem = ReadFile(certs_->ca());
        config.connectTimeoutMs = 5000;
        config.stallSeconds = 5;
    }

    std::optional<NewVersionInfo> check()
    {
        settings.checkHost = check_.address();
        VersionCheck c(settings, config);
        return c.check();
    }

    // The version file with an installer and its signature.
    void offer(const std::string& installer = "installer bytes \x01\x02\x03 of version 5.6")
    {
        check_.put(kInfoPath, info(5, 6));
        const std::string file = "/UpgrdateInfo/Collection/setup-5.6.run";
        check_.put(file, installer);
        certs_->sign(check_.root.file(file.substr(1)), check_.root.file(file.substr(1) + ".sig"));
    }

    static TestCertificates* certs_;
    TempFolder program, work;
    vz::nettest::ClosedPort closed;
    AppSettings settings;
    VersionCheckConfig config;
    Server check_;
};
TestCertificates* AppVersionCheck::certs_ = nullptr;

TEST_F(AppVersionCheck, AsksOnlyAboutNewerVersionsThatWereNotIgnored)
{
    config.trustAnchorPem.clear();  // no installer is fetched: the decision alone
    check_.start(certs_);
    const struct {
        int major, minor;
        const char* ignored;
        bool asked;
    } cases[] = {{5, 5, "", false}, {5, 6, "", true}, {6, 0, "", true}, {4, 9, "", false},
                 {5, 6, "5.6", false}, {5, 7, "5.6", true}};
    for (const auto& c : cases) {
        check_.put(kInfoPath, info(c.major, c.minor, "setup.run", "说明"));
        ASSERT_TRUE(writeProfileString(settings.settingsFile, "参数", "ignore version", c.ignored));
        const auto got = check();
        ASSERT_EQ(got.has_value(), c.asked) << c.major << "." << c.minor << " ignored " << c.ignored;
        if (!got)
            continue;
        EXPECT_EQ(got->major, c.major);
        EXPECT_EQ(got->minor, c.minor);
        EXPECT_EQ(got->releaseNote, "说明");
        EXPECT_TRUE(got->installerPath.empty());
    }
    // Without a trust anchor nothing but the version file is ever asked for.
    EXPECT_EQ(check_.requests().find("setup.run"), std::string::npos) << check_.requests();
}

TEST_F(AppVersionCheck, RepliesThatGiveNoQuestion)
{
    const struct {
        const char* name;
        std::vector<std::string> flags;
        std::string cert;
        bool trusted;
        std::string body;
    } cases[] = {
        {"status 404", {"--status", kInfoPath + "=404"}, "good", true, info(5, 6)},
        {"status 500", {"--status", kInfoPath + "=500"}, "good", true, info(5, 6)},
        {"short body", {"--short", kInfoPath}, "good", true, info(5, 6)},
        {"no Content-Length", {"--nolength", kInfoPath}, "good", true, info(5, 6)},
        {"certificate for another host", {}, "wrong", true, info(5, 6)},
        {"authority nobody trusts", {}, "good", false, info(5, 6)},
        {"not JSON", {}, "good", true, "<html>upgrade</html>"},
        {"array root", {}, "good", true, "[5, 6]"},
        {"text major", {}, "good", true, "{\"client\": {\"major\": \"6\", \"minor\": 0}}"},
        {"larger than the cap", {}, "good", true, info(6, 0) + std::string(70000, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        server.put(kInfoPath, c.body);
        server.start(certs_, c.cert, c.flags);
        config.extraCaFile = c.trusted ? certs_->ca() : std::string();
        settings.checkHost = server.address();
        VersionCheck vc(settings, config);
        EXPECT_FALSE(vc.check().has_value());
        EXPECT_TRUE(fs::is_empty(work.path()));
    }
    // Nobody listening.
    settings.checkHost = "127.0.0.1:" + std::to_string(closed.port());
    EXPECT_FALSE(VersionCheck(settings, config).check().has_value());
}

TEST_F(AppVersionCheck, TheSignedInstallerIsFetchedIntoAPrivateFolderAndVerified)
{
    offer();
    check_.start(certs_);
    const auto got = check();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->downloadError, "");
    EXPECT_EQ(got->installerPath.parent_path().parent_path(), fs::path(work.path()));
    EXPECT_EQ(got->installerPath.filename(), "setup-5.6.run");
    EXPECT_EQ(ReadFile(got->installerPath.string()), "installer bytes \x01\x02\x03 of version 5.6");
    struct stat st{};
    ASSERT_EQ(::stat(got->installerPath.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(got->installerPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const YesOutcome yes = answerYes(*got, config.trustAnchorPem);
    EXPECT_TRUE(yes.install) << yes.message.toStdString();
    EXPECT_EQ(yes.installer, got->installerPath);

    // One byte changed after signing: refused, and so is a signature by another authority.
    std::string bytes = ReadFile(got->installerPath.string());
    bytes[3] ^= 1;
    WriteFile(got->installerPath.string(), bytes);
    YesOutcome tampered = answerYes(*got, config.trustAnchorPem);
    EXPECT_FALSE(tampered.install);
    EXPECT_TRUE(tampered.message.startsWith("新版本的安装程序未通过签名验证，没有运行。")) << tampered.message.toStdString();
    bytes[3] ^= 1;
    WriteFile(got->installerPath.string(), bytes);
    certs_->signByStranger(got->installerPath.string(), got->signaturePath.string());
    EXPECT_FALSE(answerYes(*got, config.trustAnchorPem).install);
    EXPECT_FALSE(verifyDetachedSignature(got->installerPath, got->signaturePath, ""));

    discardDownload(*got);
    EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST_F(AppVersionCheck, AFailedDownloadIsAskedAboutAndKeepsTheProgram)
{
    const struct {
        const char* name;
        std::vector<std::string> flags;
        std::uint64_t cap;
    } cases[] = {
        {"short installer", {"--short", "/UpgrdateInfo/Collection/setup-5.6.run"}, 1 << 20},
        {"signature missing", {"--status", "/UpgrdateInfo/Collection/setup-5.6.run.sig=404"}, 1 << 20},
        {"installer over the cap", {}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        server.put(kInfoPath, info(5, 6));
        server.put("/UpgrdateInfo/Collection/setup-5.6.run", "installer bytes of version 5.6");
        certs_->sign(server.root.file("UpgrdateInfo/Collection/setup-5.6.run"),
                     server.root.file("UpgrdateInfo/Collection/setup-5.6.run.sig"));
        server.start(certs_, "good", c.flags);
        settings.checkHost = server.address();
        config.maxInstallerBytes = c.cap;
        const auto got = VersionCheck(settings, config).check();
        ASSERT_TRUE(got);
        EXPECT_NE(got->downloadError, "");
        EXPECT_TRUE(got->installerPath.empty());
        EXPECT_TRUE(fs::is_empty(work.path()));  // nothing half-fetched stays
        const YesOutcome yes = answerYes(*got, config.trustAnchorPem);
        EXPECT_FALSE(yes.install);
        EXPECT_TRUE(yes.message.startsWith("下载新版本失败!")) << yes.message.toStdString();
    }
}

TEST_F(AppVersionCheck, TheProbeKeepsTheConfiguredServerWithoutAFallback)
{
    const struct {
        const char* name;
        bool tls;
        std::string index;  // empty: no index.html at all
        bool answered;
    } cases[] = {
        {"http", false, "<html>vidazo</html>", true},
        {"https only", true, "<html>vidazo</html>", true},
        {"empty index.html", false, "\x01", false},
        {"no index.html", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server main;
        if (!c.index.empty())
            main.put("/index.html", c.index == "\x01" ? std::string() : c.index);
        main.start(c.tls ? certs_ : nullptr);
        const std::string port = std::to_string(main.process->port());
        settings.setMainServer("127.0.0.1", port);
        VersionCheck vc(settings, config);
        EXPECT_EQ(vc.probeMainServer(), c.answered);
        EXPECT_EQ(settings.mainServer(), (std::pair<std::string, std::string>{"127.0.0.1", port}));
        EXPECT_NE(main.requests().find("GET /index.html HTTP/1.1"), std::string::npos);
    }
    settings.setMainServer("127.0.0.1", std::to_string(closed.port()));
    EXPECT_FALSE(VersionCheck(settings, config).probeMainServer());
    EXPECT_EQ(settings.mainServer().second, std::to_string(closed.port()));
    EXPECT_FALSE(fs::exists(settings.settingsFile));

    // With a fallback built in, it replaces the pair in memory only.
    config.fallbackHost = "127.0.0.1";
    EXPECT_FALSE(VersionCheck(settings, config).probeMainServer());
    EXPECT_EQ(settings.mainServer(), (std::pair<std::string, std::string>{"127.0.0.1", "8090"}));
    EXPECT_FALSE(fs::exists(settings.settingsFile));
}

class AppVersionAnswer : public AppVersionCheck {
protected:
    NewVersionInfo offered()
    {
        NewVersionInfo i;
        i.major = 5;
        i.minor = 6;
        i.releaseNote = "修复了上传";
        return i;
    }
    vz::testing::RecordingUiServices ui;
    QDialog window;
};

TEST_F(AppVersionAnswer, TheQuestionAndCancelRemembersTheVersion)
{
    VersionUpdate update(&window, settings, config);
    ui.messageAnswers = {MessageResult::Cancel};
    update.OnNewVersion(offered());
    ASSERT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(ui.calls[0].text,
              "发现新版本 Ver 5.6，是否升级该版本？\r\n修复了上传\r\n\r\n【是】升级\r\n【否】下次再说\r\n【取消】忽略这个版本");
    EXPECT_EQ(ui.calls[0].caption, "升级");
    EXPECT_EQ(ui.calls[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(ui.calls[0].icon, MessageIcon::Question);
    EXPECT_EQ(profileString(settings.settingsFile, "参数", "ignore version"), "5.6");
    EXPECT_NE(ReadFile(settings.settingsFile.string()).find("ignore version=5.6\r\n"), std::string::npos);

    ui.calls.clear();
    ui.messageAnswers = {MessageResult::No};
    NewVersionInfo later = offered();
    later.minor = 7;
    update.OnNewVersion(later);
    EXPECT_EQ(ui.calls.size(), 1u);
    EXPECT_EQ(profileString(settings.settingsFile, "参数", "ignore version"), "5.6");
}

TEST_F(AppVersionAnswer, YesWithoutATrustAnchorKeepsTheProgramRunning)
{
    config.trustAnchorPem.clear();
    VersionUpdate update(&window, settings, config);
    window.show();
    ui.messageAnswers = {MessageResult::Yes};
    update.OnNewVersion(offered());
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messages()[1], "这个程序不能在此安装更新，请向供应商索取新版本的安装程序。");
    EXPECT_TRUE(ui.callsOf(vz::testing::UiCall::Kind::ShellOpen).empty());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(AppVersionAnswer, TheCheckRunsOnItsWorkerAndYesHandsOnTheVerifiedInstaller)
{
    offer();
    check_.start(certs_);
    settings.checkHost = check_.address();
    VersionUpdate update(&window, settings, config);
    window.show();
    QDialog inFront(&window);
    inFront.show();
    ui.messageAnswers = {MessageResult::Yes};
    QSignalSpy answered(&update, &VersionUpdate::answered);
    update.start();
    ASSERT_TRUE(answered.wait(60000));
    const auto opened = ui.callsOf(vz::testing::UiCall::Kind::ShellOpen);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].text.endsWith("/setup-5.6.run")) << opened[0].text.toStdString();
    EXPECT_TRUE(opened[0].text.startsWith(QString::fromStdString(work.path()))) << opened[0].text.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible() && !inFront.isVisible(); }, 5000));
    EXPECT_EQ(window.result(), 0);
}

TEST_F(AppVersionAnswer, ATamperedInstallerIsNotHandedOn)
{
    offer();
    check_.start(certs_);
    const auto got = check();
    ASSERT_TRUE(got && !got->installerPath.empty());
    WriteFile(got->installerPath.string(), "something else");
    VersionUpdate update(&window, settings, config);
    window.show();
    ui.messageAnswers = {MessageResult::Yes};
    update.OnNewVersion(*got);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.callsOf(vz::testing::UiCall::Kind::ShellOpen).empty());
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_TRUE(ui.messages()[1].startsWith("新版本的安装程序未通过签名验证，没有运行。"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(fs::exists(got->installerPath));  // the refused download is removed
}

} // namespace
} // namespace vz::app
