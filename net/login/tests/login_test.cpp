// The web-service login against the loopback service: the fields on the wire,
// the reply table, network failures, the remembered login and the dialog.
#include "net/http/http_request.h"
#include "net/login/agent_identity.h"
#include "net/login/login_form.h"
#include "net/login/login_url_dialog.h"
#include "net/login/remembered_login.h"
#include "net/md5/md5.h"
#include "net/upload/tests/web_service_peer.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/text.h"

#include "ui_login_url_dialog.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vz::net::LoginForm;
using vz::nettest::WebServicePeer;

const std::string kWelcome = R"({"rtn":"ok","err":"登录成功","name":"王五","xm":"王老师","uid":"u-17"})";

class NetLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        vz::net::clearAgentIdentity();
        file = folder.file("vrtk.ds");
    }
    LoginForm::Result login(const std::string& user, const std::string& password, unsigned port) {
        LoginForm form(file);
        form.user = user;
        form.password = password;
        return form.submit("127.0.0.1", port);
    }

    vz::nettest::TempFolder folder;
    std::string file;
    WebServicePeer peer;
};

TEST_F(NetLoginTest, SendsFieldsInOrderWithTheHashAndSetsTheIdentity) {
    peer.reply("login", 200, kWelcome);
    const auto result = login("agent7", "abc", peer.port());
    EXPECT_EQ(result.outcome, LoginForm::Outcome::LoggedIn) << result.message;

    const auto sent = peer.requestsOf("login");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/login.asp");
    EXPECT_EQ(sent[0].fieldNames(), (std::vector<std::string>{"usertype", "pwd", "username", "version"}));
    EXPECT_EQ(sent[0].field("usertype"), "2");
    EXPECT_EQ(sent[0].field("pwd"), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321: MD5("abc")
    EXPECT_EQ(sent[0].field("username"), "agent7");
    EXPECT_EQ(sent[0].field("version"), "1.1");
    EXPECT_EQ(sent[0].defects, 0);

    const auto agent = vz::net::agentIdentity();
    EXPECT_EQ(agent.id, "u-17");
    EXPECT_EQ(agent.name, "王五");
    EXPECT_EQ(agent.personalName, "王老师");
    EXPECT_EQ(agent.userType, "2");
}

TEST_F(NetLoginTest, ReplyTable) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        const char* message;  // nullptr: logged in
    };
    const Case cases[] = {
        {"success", 200, kWelcome, nullptr},
        {"byte-order mark before the JSON", 200, "\xEF\xBB\xBF" + kWelcome, nullptr},
        {"success in GBK", 200, vz::utf8ToGbk(kWelcome), nullptr},
        {"server's own refusal", 200, R"({"rtn":"ok","err":"密码错误"})", "密码错误"},
        {"server's own refusal in GBK", 200, vz::utf8ToGbk(R"({"rtn":"ok","err":"密码错误"})"), "密码错误"},
        {"rtn not ok", 200, R"({"rtn":"no","err":"登录成功"})", "服务端异常"},
        {"not JSON", 200, "<html>登录成功</html>", "服务端异常"},
        {"array root", 200, R"([{"rtn":"ok","err":"登录成功"}])", "服务端异常"},
        {"err not a text", 200, R"({"rtn":"ok","err":1})", "服务端异常"},
        {"rtn not a text", 200, R"({"rtn":true,"err":"登录成功"})", "服务端异常"},
        {"uid not a text", 200, R"({"rtn":"ok","err":"登录成功","name":"a","xm":"b","uid":17})", "服务端异常"},
        {"identity missing", 200, R"({"rtn":"ok","err":"登录成功"})", "服务端异常"},
        {"empty body", 200, "", "服务端异常"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vz::net::clearAgentIdentity();
        peer.reply("login", c.status, c.body);
        const auto result = login("agent7", "secret", peer.port());
        if (!c.message) {
            EXPECT_EQ(result.outcome, LoginForm::Outcome::LoggedIn) << result.message;
            EXPECT_EQ(vz::net::agentIdentity().id, "u-17");
        } else {
            EXPECT_EQ(result.outcome, LoginForm::Outcome::Refused);
            EXPECT_EQ(result.message, c.message);
            EXPECT_FALSE(vz::net::agentLoggedIn());
        }
    }
}

TEST_F(NetLoginTest, RefusedConnectionAndTimeOutNameTheCause) {
    const std::string prefix = "向服务端发送登录信息异常!\n";
    vz::nettest::ClosedPort closed;
    auto refused = login("agent7", "secret", closed.port());
    EXPECT_EQ(refused.outcome, LoginForm::Outcome::Refused);
    ASSERT_EQ(refused.message.rfind(prefix, 0), 0u) << refused.message;
    EXPECT_NE(refused.message.find("Could"), std::string::npos) << refused.message;

    vz::http::setRequestTimeouts(5, 1);
    peer.silent("login");
    auto timedOut = login("agent7", "secret", peer.port());
    vz::http::setRequestTimeouts(60, 60);
    EXPECT_EQ(timedOut.outcome, LoginForm::Outcome::Refused);
    ASSERT_EQ(timedOut.message.rfind(prefix, 0), 0u) << timedOut.message;
    EXPECT_NE(timedOut.message.find("too slow"), std::string::npos) << timedOut.message;
    EXPECT_FALSE(vz::net::agentLoggedIn());
}

TEST_F(NetLoginTest, EmptyFieldsSendNothing) {
    EXPECT_EQ(login("", "secret", peer.port()).outcome, LoginForm::Outcome::FocusUser);
    EXPECT_EQ(login("agent7", "", peer.port()).outcome, LoginForm::Outcome::FocusPassword);
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(NetLoginTest, RememberedHashIsSentUnchangedRehashedAfterAnEditAndClearedWhenUnchecked) {
    peer.reply("login", 200, kWelcome);
    LoginForm first(file);
    first.load();
    EXPECT_FALSE(first.rememberBox);  // nothing remembered yet
    first.user = "agent7";
    first.password = "secret";
    first.rememberBox = true;
    ASSERT_EQ(first.submit("127.0.0.1", peer.port()).outcome, LoginForm::Outcome::LoggedIn);

    const std::string hash = Md5Hex("secret");
    const std::string stored = vz::Profile::load(file).text();
    EXPECT_EQ(stored.find(hash), std::string::npos) << "the hash is stored sealed only";
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    EXPECT_EQ(vz::profileString(file, "varnofx", "sss"), "1");
    EXPECT_EQ(vz::profileString(file, "varnofx", "LogInUser"), "王五");

    LoginForm second(file);
    second.load();
    EXPECT_EQ(second.user, "王五");
    EXPECT_EQ(second.password, hash);
    EXPECT_TRUE(second.passwordIsRememberedHash());
    EXPECT_TRUE(second.rememberBox);
    ASSERT_EQ(second.submit("127.0.0.1", peer.port()).outcome, LoginForm::Outcome::LoggedIn);
    EXPECT_EQ(peer.requests().back().field("pwd"), hash);

    LoginForm third(file);
    third.load();
    third.passwordEdited("other");
    EXPECT_FALSE(third.passwordIsRememberedHash());
    third.rememberBox = false;
    ASSERT_EQ(third.submit("127.0.0.1", peer.port()).outcome, LoginForm::Outcome::LoggedIn);
    EXPECT_EQ(peer.requests().back().field("pwd"), Md5Hex("other"));
    EXPECT_EQ(vz::profileString(file, "varnofx", "sss"), "0");
    EXPECT_EQ(vz::profileString(file, "varnofx", "ppp"), "");

    LoginForm fourth(file);
    fourth.load();
    EXPECT_EQ(fourth.password, "");
    EXPECT_FALSE(fourth.passwordIsRememberedHash());
    EXPECT_FALSE(fourth.rememberBox);
}

TEST_F(NetLoginTest, ARememberedValueThatDoesNotUnsealLeavesTheFieldEmpty) {
    for (const char* ppp : {"bm90IHNlYWxlZA==", "%%%", ""}) {
        SCOPED_TRACE(ppp);
        ASSERT_TRUE(vz::writeProfileString(file, "varnofx", "LogInUser", "agent7"));
        ASSERT_TRUE(vz::writeProfileString(file, "varnofx", "sss", "1"));
        ASSERT_TRUE(vz::writeProfileString(file, "varnofx", "ppp", ppp));
        LoginForm form(file);
        form.load();
        EXPECT_EQ(form.user, "agent7");
        EXPECT_EQ(form.password, "");
        EXPECT_FALSE(form.passwordIsRememberedHash());
        EXPECT_FALSE(form.rememberBox);
    }
}

TEST(NetAgentIdentity, LongTextsAreCutBetweenCharacters) {
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "张";
    vz::net::setAgentIdentity({"1", longName, "x" + longName, "2"});
    const auto agent = vz::net::agentIdentity();
    EXPECT_EQ(vz::gbkLength(agent.name), 62u);  // 31 characters fit 63 bytes
    EXPECT_EQ(vz::utf8ToGbk(agent.personalName).size(), 63u);
    EXPECT_EQ(vz::gbkToUtf8(vz::utf8ToGbk(agent.personalName)), agent.personalName);
    vz::net::clearAgentIdentity();
    EXPECT_FALSE(vz::net::agentLoggedIn());
}

TEST_F(NetLoginTest, DialogLogsInWithTheRememberedHashAndStaysOpenOnARefusal) {
    vz::testing::RecordingUiServices ui;
    ASSERT_TRUE(vz::net::saveRememberedLogin(file, "agent7", Md5Hex("secret")));
    peer.reply("login", 200, R"({"rtn":"ok","err":"密码错误"})");

    CDlgLoginUrl dialog("127.0.0.1", peer.port(), file);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("用户登录"));
    EXPECT_EQ(dialog.ui().userEdit->text(), QStringLiteral("agent7"));
    EXPECT_TRUE(dialog.ui().rememberBox->isChecked());
    if (const char* out = std::getenv("VIDAZO_SCREENSHOT_DIR"))
        EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(out) + "/login_url_dialog.png"));
    QTest::mouseClick(dialog.ui().loginButton, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("密码错误")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(peer.requests().back().field("pwd"), Md5Hex("secret"));

    // Typing makes the field a password again.
    dialog.ui().passwordEdit->setFocus();
    dialog.ui().passwordEdit->selectAll();
    QTest::keyClicks(dialog.ui().passwordEdit, "new1");
    peer.reply("login", 200, kWelcome);
    QTest::mouseClick(dialog.ui().loginButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(peer.requests().back().field("pwd"), Md5Hex("new1"));
    EXPECT_EQ(vz::net::agentIdentity().id, "u-17");
}

}  // namespace

int main(int argc, char** argv) {
    static vz::nettest::TempFolder home;
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    // No session bus and no GL: both only leave system libraries' allocations that
    // LeakSanitizer would report.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
