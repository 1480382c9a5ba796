// The mail dialog against aiosmtpd on loopback: the rules of the sender address,
// security and port, the stored settings with the sealed password, the record's
// archive as it arrives, refused certificates, and the dialog around the worker.
#include "net/mail/smtp.h"
#include "net/mail_dialog/dlg_mail.h"
#include "net/mail_dialog/mail_settings.h"
#include "net/mail_dialog/record_mailer.h"
#include "net/mail_dialog/tests/test_certificates.h"
#include "net/md5/md5.h"
#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"
#include "platform/profile.h"
#include "platform/testing/recording_uiservices.h"
#include "platform/text.h"

#include "ui_mail_dialog.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using vz::nettest::PeerProcess;
using vz::nettest::ReadFile;
using vz::nettest::RunCommand;
using vz::nettest::ShellQuote;
using vz::nettest::TempFolder;
using vz::nettest::TestCertificates;
using vz::nettest::WriteFile;

const std::string kPeerScript = NET_TEST_DIR "/smtp_peer.py";
const std::string kMailCheck = NET_TEST_DIR "/mail_check.py";
const std::string kReceivedZip = MAIL_DIALOG_TEST_DIR "/received_zip.py";
// Holds an "@", so senderAddress returns it unchanged and the envelope sender equals the login.
const std::string kAddressLogin = "operator@vidazo.test";
// Mixes ASCII and Chinese, so sealing, the edit field and the login all have to carry non-ASCII
// bytes intact.
const std::string kPassword = "s3cret-口令";
const std::string kRecordName = "20240517000001 张小明";

std::string Hex(const std::string& bytes)
{
    return HexLower(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// One mail server process with its own spool folder. Message n leaves "n.eml" and its envelope
// "n.env" there, counted from 1, so a second sending to the same peer is checked with
// delivered(2). The spool is declared before the process, so it is destroyed after it.
struct Peer {
    TempFolder spool;
    std::unique_ptr<PeerProcess> process;

    Peer(const std::string& mode, const TestCertificates& certs, const std::string& cert = "good",
         const std::string& user = kAddressLogin)
    {
        std::vector<std::string> args = {"--mode", mode, "--auth", "LOGIN,PLAIN", "--user", user,
                                         "--password", kPassword, "--spool", spool.path()};
        // The plain mode gets no certificate; the other modes present the one named by `cert`,
        // which is how a test picks a server identity the client must refuse.
        if (mode != "plain")
            args.insert(args.end(), {"--cert", certs.cert(cert), "--key", certs.key(cert)});
        process = std::make_unique<PeerProcess>(kPeerScript, args);
    }
    unsigned short port() const { return process->port(); }
    bool delivered(int n = 1) const { return fs::exists(spool.file(std::to_string(n) + ".eml")); }
    std::string envelope(int n = 1) const { return ReadFile(spool.file(std::to_string(n) + ".env")); }
    std::string message(int n = 1) const { return spool.file(std::to_string(n) + ".eml"); }
};

// A record folder with a print, a photo and the person file.
struct Record {
    TempFolder root;
    fs::path folder = fs::path(root.path()) / kRecordName;
    // Kept in memory as well as on disk, so a test can work out the sizes and digests it expects
    // in the archive without reading the folder back.
    std::map<std::string, std::string> files;

    Record()
    {
        fs::create_directories(folder);
        files["左手拇指_a.bmp"] = vz::nettest::GreyBmp(vz::nettest::Fingerprint(3));
        files["头像.bmp"] = vz::nettest::GreyBmp(vz::nettest::SyntheticRidges(64, 80, 5));
        files["基本信息.txt"] = vz::nettest::PersonFileGbk();
        for (const auto& [name, bytes] : files)
            WriteFile((folder / name).string(), bytes);
    }
};

// What the two checkers found, keyed by the first word of each line.
std::multimap<std::string, std::string> Received(const std::string& eml)
{
    std::string output;
    for (const std::string& script : {kMailCheck, kReceivedZip}) {
        const auto r = RunCommand("/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(eml));
        // A failing checker is recorded here but does not stop the function; the lines it did
        // print are still parsed, and the caller's comparisons go on.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        output += r.output;
    }
    // A multimap, because the "entry" key repeats, once for each file found in the archive.
    std::multimap<std::string, std::string> found;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        // For a line without a space, `space` is npos and substr(0, npos) takes the whole line as
        // the key, with an empty value.
        found.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return found;
}

std::string Value(const std::multimap<std::string, std::string>& m, const std::string& key)
{
    const auto it = m.find(key);
    return it == m.end() ? "<none>" : it->second;
}

bool Empty(const std::string& folder)
{
    return fs::is_empty(folder);
}

// Gives each test a fresh record, temporary root and settings path, while the certificates are
// made once per suite because each one costs several openssl runs. The settings file does not
// exist until a test or the dialog writes it.
class MailDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certs_ = new TestCertificates; }
    static void TearDownTestSuite()
    {
        delete certs_;
        certs_ = nullptr;
    }

    // Describes a sending that should succeed against a loopback peer, so a failure test changes
    // just the field it is about. The archive root is the fixture's own folder, which lets a test
    // prove the clean-up by finding it empty.
    vz::mail::RecordMail mail(unsigned short port, int security, const std::string& user = kAddressLogin) const
    {
        vz::mail::RecordMail m;
        m.recordName = kRecordName;
        m.recordFolder = record.folder;
        m.recipient = "archive@vidazo.test";
        m.server = "127.0.0.1";
        m.port = port;
        m.user = user;
        m.password = kPassword;
        m.message = "附言";
        m.security = security;
        m.temporaryRoot = temporary.path();
        m.extraCaFile = certs_->ca();
        return m;
    }

    // Raw pointer, since the suite hooks are static and must control when the key folder appears
    // and is removed.
    static TestCertificates* certs_;
    Record record;
    TempFolder temporary;
    TempFolder config;
    fs::path settingsFile = fs::path(config.path()) / "参数.ini";
};
TestCertificates* MailDialog::certs_ = nullptr;

TEST(MailRules, SenderAddress)
{
    const struct {
        const char* login;
        const char* server;
        const char* sender;
    } cases[] = {
        {"zhang", "smtp.163.com", "zhang@163.com"},
        {"zhang", "SMTP.QQ.COM", "zhang@qq.com"},
        {"zhang", "mail.vidazo.test", "zhang@mail.vidazo.test"},  // no "smtp.": the whole name
        {"zhang", "smtp.smtp.example.cn", "zhang@example.cn"},    // every "smtp." goes
        {"zhang", "mysmtp.example.cn", "zhang@myexample.cn"},
        {"zhang@163.com", "smtp.163.com", "zhang@163.com"},       // already an address: kept
        {"Li.Si@Example.cn", "smtp.example.cn", "Li.Si@Example.cn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vz::mail::senderAddress(c.login, c.server), c.sender) << c.login << " " << c.server;
}

// Pins the boundary of the port range on both sides, 0 and 1, 65535 and 65536. The table writes a
// refused text as -1. "+25" and "-1" fail on the sign, "999999" on its length.
TEST(MailRules, SecurityByPortAndThePortText)
{
    EXPECT_EQ(vz::mail::securityForPort(465), kSmtpTls);
    for (unsigned short port : {25, 587, 2525})
        EXPECT_EQ(vz::mail::securityForPort(port), kSmtpStartTls) << port;
    const std::pair<const char*, int> ports[] = {{"25", 25}, {"1", 1}, {"65535", 65535}, {"0", -1},
                                                 {"65536", -1}, {"", -1}, {"2a", -1}, {"-1", -1},
                                                 {"+25", -1}, {"999999", -1}};
    for (const auto& [text, port] : ports) {
        const auto parsed = vz::mail::parsePort(text);
        EXPECT_EQ(parsed ? int(*parsed) : -1, port) << text;
    }
}

// Differs from the defaults in every field, port 465 instead of 25 included, so a value that was
// not read back cannot pass unnoticed.
vz::mail::MailSettings StoredSettings()
{
    vz::mail::MailSettings s;
    s.recipient = "archive@vidazo.test";
    s.user = "张三";
    s.server = "smtp.vidazo.test";
    s.port = "465";
    s.password = kPassword;
    s.message = "请查收";
    return s;
}

TEST_F(MailDialog, SettingsKeepThePasswordSealedAndReadBack)
{
    const vz::mail::MailSettings s = StoredSettings();
    ASSERT_TRUE(vz::mail::writeMailSettings(settingsFile, s, true));
    const std::string text = ReadFile(settingsFile.string());
    // The clear password is searched in both encodings, as UTF-8 and as GBK, because finding it
    // absent in one would not rule out the other.
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find(vz::utf8ToGbk(kPassword)), std::string::npos);
    EXPECT_FALSE(vz::profileString(settingsFile, "邮箱", "m_Pwd").empty());
    EXPECT_EQ(vz::profileString(settingsFile, "邮箱", "m_User"), "张三");
    const auto back = vz::mail::readMailSettings(settingsFile);
    EXPECT_EQ(back.password, kPassword);
    EXPECT_EQ(back.recipient, s.recipient);
    EXPECT_EQ(back.server, s.server);
    EXPECT_EQ(back.port, "465");
    EXPECT_EQ(back.message, s.message);

    // Unchecked: the password is not kept at all.
    ASSERT_TRUE(vz::mail::writeMailSettings(settingsFile, s, false));
    EXPECT_EQ(vz::profileString(settingsFile, "邮箱", "m_Pwd", "<none>"), "");
    EXPECT_EQ(vz::mail::readMailSettings(settingsFile).password, "");

    // A clear or damaged value is no password.
    for (const char* stored : {"s3cret", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "!!"}) {
        ASSERT_TRUE(vz::writeProfileString(settingsFile, "邮箱", "m_Pwd", stored));
        EXPECT_EQ(vz::mail::readMailSettings(settingsFile).password, "") << stored;
    }
}

TEST_F(MailDialog, DefaultsWithoutSettings)
{
    const auto s = vz::mail::readMailSettings(settingsFile);
    EXPECT_EQ(s.port, "25");
    EXPECT_EQ(s.server, "");
    EXPECT_EQ(s.recipient, "");
    EXPECT_EQ(s.password, "");
}

// Follows one record from folder to mailbox in both encrypted modes. The peer's files are taken
// apart by the Python checkers, so the mail is judged by another implementation than the one that
// built it.
TEST_F(MailDialog, TheRecordArrivesAsItsArchiveOverStartTlsAndTls)
{
    for (const auto& [mode, security] : {std::pair{"starttls", int(kSmtpStartTls)}, std::pair{"tls", int(kSmtpTls)}}) {
        SCOPED_TRACE(mode);
        Peer peer(mode, *certs_);
        std::vector<std::string> statuses;
        const std::string result =
            vz::mail::sendRecordMail(mail(peer.port(), security), [&](const std::string& s) { statuses.push_back(s); });
        EXPECT_EQ(result, "发送成功!");
        // Only the progress text comes through the callback; the final text is the return value.
        EXPECT_EQ(statuses, std::vector<std::string>{"发送..."});
        EXPECT_TRUE(Empty(temporary.path()));  // the archive and its folder are gone
        ASSERT_TRUE(peer.delivered());
        EXPECT_EQ(peer.envelope(), kAddressLogin + "\narchive@vidazo.test\n");
        const auto found = Received(peer.message());
        const std::string subject = vz::utf8ToGbk("皮纹档案-[ " + kRecordName + " ]");
        // The headers and file names are expected as GBK bytes, while the body text below is
        // compared as UTF-8. Hex keeps both readable in a failure message.
        EXPECT_EQ(Value(found, "subject"), Hex(subject));
        EXPECT_EQ(Value(found, "from"), Hex(subject + " <" + kAddressLogin + ">"));
        EXPECT_EQ(Value(found, "to"), Hex("<archive@vidazo.test>"));
        EXPECT_EQ(Value(found, "text"), Hex("皮纹档案!请查收!\n附言"));
        // The attachment line holds more than the name, so only the part up to its first space is
        // compared.
        EXPECT_EQ(Value(found, "attachment").substr(0, Value(found, "attachment").find(' ')),
                  Hex(vz::utf8ToGbk(kRecordName + ".zip")));
        EXPECT_EQ(Value(found, "defects"), "0");
        // Sets make the order of the archive's entries irrelevant. Each element joins the hex
        // name, the size and the MD5, so a renamed, cut or altered file shows up as a difference.
        std::set<std::string> entries, expected;
        for (auto [it, end] = found.equal_range("entry"); it != end; ++it)
            entries.insert(it->second);
        for (const auto& [name, bytes] : record.files)
            expected.insert(Hex(vz::utf8ToGbk(name)) + " " + std::to_string(bytes.size()) + " " + Md5Hex(bytes));
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(Value(found, "testzip"), "ok");
    }
}

TEST_F(MailDialog, AServerWithoutStartTlsIsSpokenToInTheClear)
{
    Peer peer("plain", *certs_, "good", "operator");
    // The empty function stands for no status receiver; sendRecordMail tests it before calling,
    // since calling an empty std::function throws.
    EXPECT_EQ(vz::mail::sendRecordMail(mail(peer.port(), kSmtpStartTls, "operator"), {}), "发送成功!");
    ASSERT_TRUE(peer.delivered());
    // "operator" has no "@", so the sender is built from the login and the server name, here the
    // loopback address.
    EXPECT_EQ(peer.envelope(), "operator@127.0.0.1\narchive@vidazo.test\n");
}

// Crosses two reasons for refusal with two ways to start TLS. The STARTTLS rows also show that a
// failed verification does not lead to the plain attempt: that one is reserved for a server
// without STARTTLS, and here nothing is delivered.
TEST_F(MailDialog, ACertificateThatDoesNotVerifyIsRefused)
{
    const struct {
        const char* mode;
        int security;
        const char* cert;
        bool trusted;
    } cases[] = {
        {"starttls", kSmtpStartTls, "wrong", true},  // names another host
        {"tls", kSmtpTls, "wrong", true},
        {"starttls", kSmtpStartTls, "good", false},  // issued by an authority nobody trusts
        {"tls", kSmtpTls, "good", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.cert);
        Peer peer(c.mode, *certs_, c.cert);
        auto m = mail(peer.port(), c.security);
        // Without the extra authority the "good" certificate has the right name but an unknown
        // issuer, which leaves the chain as the single cause.
        if (!c.trusted)
            m.extraCaFile.clear();
        EXPECT_EQ(vz::mail::sendRecordMail(m, {}), "发送失败!SSL problem");
        EXPECT_FALSE(peer.delivered());
        EXPECT_TRUE(Empty(temporary.path()));
    }
}

TEST_F(MailDialog, FailuresBeforeTheServerSaySo)
{
    // Nothing listens on this port, so packing succeeds and the connection is the step that fails.
    // The archive must be removed on this path as well.
    vz::nettest::ClosedPort closed;
    EXPECT_EQ(vz::mail::sendRecordMail(mail(closed.port(), kSmtpStartTls), {}), "发送失败!Function connect failed");
    EXPECT_TRUE(Empty(temporary.path()));

    auto m = mail(closed.port(), kSmtpStartTls);
    // The missing folder makes packing fail before any connection, so the closed port plays no
    // part and the "发送..." status must not appear.
    m.recordFolder = record.folder / "gone";
    std::vector<std::string> statuses;
    EXPECT_EQ(vz::mail::sendRecordMail(m, [&](const std::string& s) { statuses.push_back(s); }),
              "打包失败!打开文件夹失败!" + m.recordFolder.string());
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(Empty(temporary.path()));
}

// Adds the real dialog to the mail fixture. It is a suite of its own, so it inherits the static
// hooks and makes its own set of certificates.
class MailDialogWindow : public MailDialog {
protected:
    std::unique_ptr<CDlgMail> open()
    {
        auto d = std::make_unique<CDlgMail>(kRecordName, record.folder, settingsFile, temporary.path());
        d->setExtraCaFile(certs_->ca());
        d->show();
        return d;
    }
    // Enters values the dialog accepts, so a test can spoil one field afterwards and know that
    // this field caused the refusal.
    void fill(CDlgMail& d, unsigned short port)
    {
        d.ui().recipientEdit->setText("archive@vidazo.test");
        d.ui().serverEdit->setText("127.0.0.1");
        d.ui().portEdit->setText(QString::number(port));
        d.ui().userEdit->setText(QString::fromStdString(kAddressLogin));
        d.ui().passwordEdit->setText(QString::fromStdString(kPassword));
        d.ui().messageEdit->setText("附言");
    }
    // Collects the message texts for comparison, so a test can count the prompts and clear the
    // list between two parts.
    vz::testing::RecordingUiServices services;
};

TEST_F(MailDialogWindow, OpensWithTheStoredSettings)
{
    const vz::mail::MailSettings s = StoredSettings();
    ASSERT_TRUE(vz::mail::writeMailSettings(settingsFile, s, true));
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "发送邮件");
    EXPECT_EQ(d->ui().recipientEdit->text(), "archive@vidazo.test");
    EXPECT_EQ(d->ui().serverEdit->text(), "smtp.vidazo.test");
    EXPECT_EQ(d->ui().portEdit->text(), "465");
    EXPECT_EQ(d->ui().passwordEdit->text().toStdString(), kPassword);
    EXPECT_TRUE(d->ui().savePasswordCheck->isChecked());

    ASSERT_TRUE(vz::mail::writeMailSettings(settingsFile, s, false));
    // No stored password means the box starts unchecked; otherwise the next OK would begin saving
    // one that the operator had declined.
    EXPECT_FALSE(open()->ui().savePasswordCheck->isChecked());
}

TEST_F(MailDialogWindow, AnEmptyFieldOrABadPortSendsNothing)
{
    // Pointers to members let one loop clear a different edit in each new dialog. The message is
    // not among the fields, and the port has its own prompt below.
    QLineEdit* Ui::MailDialog::*fields[] = {&Ui::MailDialog::recipientEdit, &Ui::MailDialog::serverEdit,
                                           &Ui::MailDialog::userEdit, &Ui::MailDialog::passwordEdit};
    for (auto field : fields) {
        auto d = open();
        fill(*d, 25);
        (d->ui().*field)->clear();
        d->accept();
        EXPECT_FALSE(d->sending());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->ui().statusLabel->text(), "");
    }
    EXPECT_EQ(services.messages(), QStringList(4, "请将邮件属性设置完整"));
    // Validation comes before storing: a refused OK must not even create the settings file.
    EXPECT_FALSE(fs::exists(settingsFile));

    services.calls.clear();
    for (const char* port : {"0", "65536", "x"}) {
        auto d = open();
        fill(*d, 25);
        d->ui().portEdit->setText(port);
        d->accept();
        EXPECT_FALSE(d->sending());
    }
    EXPECT_EQ(services.messages(), QStringList(3, "请输入一个介于 1 和 65535 之间的整数。"));
    EXPECT_FALSE(fs::exists(settingsFile));
}

TEST_F(MailDialogWindow, SendsOnAWorkerAndDoesNotCloseUnderIt)
{
    Peer peer("starttls", *certs_);
    auto d = open();
    fill(*d, peer.port());
    d->ui().savePasswordCheck->setChecked(false);
    // Attached before accept(), because a spy records only what is emitted after its construction.
    QSignalSpy finished(d.get(), &CDlgMail::sendingFinished);

    d->accept();
    EXPECT_TRUE(d->sending());
    EXPECT_EQ(d->ui().statusLabel->text(), "打包,发送邮件（可能需要几分钟）...");
    EXPECT_FALSE(d->ui().okButton->isEnabled());
    // The settings are stored before the send, the password only when asked for.
    EXPECT_EQ(vz::profileString(settingsFile, "邮箱", "m_Smtp"), "127.0.0.1");
    EXPECT_EQ(vz::profileString(settingsFile, "邮箱", "m_Port"), std::to_string(peer.port()));
    EXPECT_EQ(vz::profileString(settingsFile, "邮箱", "m_Pwd", "<none>"), "");
    // wait() runs the event loop until the signal comes or two minutes pass, so a stuck sending
    // fails the test instead of hanging it.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_EQ(finished.at(0).at(0).toString(), "发送成功!");
    EXPECT_EQ(d->ui().statusLabel->text(), "发送成功!");
    EXPECT_TRUE(d->isVisible());  // the dialog stays open after a send
    EXPECT_TRUE(d->ui().okButton->isEnabled());
    EXPECT_TRUE(peer.delivered(1));

    // Cancel and the close button while sending: the dialog closes once the worker is done.
    d->accept();
    ASSERT_TRUE(d->sending());
    // Three ways to close in a row must neither hide the dialog nor stop the worker. The request
    // is remembered and carried out when the sending ends.
    d->reject();
    d->close();
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(d->isVisible());
    // The postponed close counts as a cancel, although the second sending itself was completed and
    // delivered.
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(peer.delivered(2));
    EXPECT_TRUE(Empty(temporary.path()));
    EXPECT_TRUE(services.messages().isEmpty());
}

// Leaving the inner block destroys the dialog in the middle of a sending. The mailer's destructor
// joins the worker, so right after the block the mail has arrived and the temporary root is empty,
// with no waiting in the test.
TEST_F(MailDialogWindow, DestroyedWhileSendingWaitsForTheWorker)
{
    Peer peer("starttls", *certs_);
    {
        auto d = open();
        fill(*d, peer.port());
        d->accept();
        ASSERT_TRUE(d->sending());
    }
    EXPECT_TRUE(peer.delivered());
    EXPECT_TRUE(Empty(temporary.path()));
}

}  // namespace
