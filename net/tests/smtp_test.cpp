/*
 * Sends whole mails through CSmtp to Python servers run as child processes, then compares the
 * error number thrown, the files the server left in its spool folder and often the time taken.
 * Peer plays a working mail server with logins and TLS and stores the parsed result, while
 * ScriptedPeer plays back given replies and stores the raw bytes it received. A test starts its
 * peer first because the client needs the port, fills a CSmtp through Mail::fill or Basic, calls
 * SendMail and only then reads the spool. The certificates are made once and shared by the NetSmtp
 * tests. The text tests at the end of each group need no server at all.
 */
#include "net/mail/smtp.h"
#include "net/md5/md5.h"
#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"
#include "platform/base64.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace {

using vz::nettest::ClosedPort;
using vz::nettest::PeerProcess;
using vz::nettest::ReadFile;
using vz::nettest::RunCommand;
using vz::nettest::ShellQuote;
using vz::nettest::TempFolder;
using vz::nettest::WriteFile;

const std::string kPeer = NET_TEST_DIR "/smtp_peer.py";
const std::string kCheck = NET_TEST_DIR "/mail_check.py";
const std::string kUser = "operator@vidazo.test";
// The non-ASCII tail makes the logins carry multi-byte text. The trace check further down searches
// for the base64 form of exactly this string.
const std::string kPassword = "s3cret-口令";

// Expected values and scripted replies travel as hex, so GBK bytes, spaces and line breaks survive
// both command-line arguments and output that is read line by line.
std::string Hex(const std::string& bytes) { return HexLower(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()); }

// A throwaway certificate authority and two server certificates: one naming
// 127.0.0.1, one naming another host only.
class Certificates {
public:
    // The order matters: the authority has to exist before it can sign, and each server
    // certificate needs its extension file and its request before the signing step. Every file
    // lands in dir_, so the paths handed out below are valid only while this object lives.
    Certificates() {
        std::string d = dir_.path();
        // -nodes leaves the private keys without a passphrase, so that no step stops to ask for
        // one.
        std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
        Run("openssl req -x509" + ec + "-keyout " + d + "/ca.key -out " + d + "/ca.pem -days 2 -subj /CN=VidazoTestCA"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
        for (const char* name : {"good", "wrong"}) {
            std::string san = std::string(name) == "good" ? "IP:127.0.0.1,DNS:localhost" : "DNS:mail.other.test";
            WriteFile(d + "/" + name + ".ext", "subjectAltName=" + san + "\nbasicConstraints=CA:FALSE\n"
                                              "extendedKeyUsage=serverAuth\n");
            Run("openssl req" + ec + "-keyout " + d + "/" + name + ".key -out " + d + "/" + name + ".csr -subj /CN=" + name);
            // The request carries no subjectAltName; the names enter the certificate here, through
            // -extfile.
            Run("openssl x509 -req -in " + d + "/" + name + ".csr -CA " + d + "/ca.pem -CAkey " + d +
                "/ca.key -CAcreateserial -days 2 -out " + d + "/" + name + ".pem -extfile " + d + "/" + name + ".ext");
        }
    }
    std::string ca() const { return dir_.file("ca.pem"); }
    std::string cert(const std::string& n) const { return dir_.file(n + ".pem"); }
    std::string key(const std::string& n) const { return dir_.file(n + ".key"); }

private:
    // Throws with the command and its output, so a missing or failing openssl shows up at set-up
    // and not later as a puzzling TLS error.
    static void Run(const std::string& cmd) {
        auto r = RunCommand(cmd);
        if (r.exitCode != 0) throw std::runtime_error(cmd + "\n" + r.output);
    }
    TempFolder dir_;
};

// Members are destroyed in reverse order, so the process handle goes before the spool folder that
// the process writes to. Keep spool declared first.
struct Peer {
    TempFolder spool;
    std::unique_ptr<PeerProcess> process;

    // A null certs leaves out both TLS arguments, and an empty realm leaves out --realm. The
    // argument which picks the "good" or "wrong" pair and has no effect without certs.
    Peer(const std::string& mode, const std::string& auth, const Certificates* certs, const std::string& which = "good",
         const std::string& realm = "", bool dropInData = false) {
        std::vector<std::string> args = {"--mode", mode, "--auth", auth, "--user", kUser, "--password", kPassword,
                                         "--spool", spool.path()};
        if (dropInData) args.push_back("--drop-in-data");
        if (!realm.empty()) args.insert(args.end(), {"--realm", realm});
        if (certs) args.insert(args.end(), {"--cert", certs->cert(which), "--key", certs->key(which)});
        process = std::make_unique<PeerProcess>(kPeer, args);
    }
    unsigned short port() const { return process->port(); }
    // Stored mails are numbered from 1. This only builds the path, so the refusal tests can ask
    // whether the file exists at all.
    std::string message(int n = 1) const { return spool.file(std::to_string(n) + ".eml"); }
    std::string envelope(int n = 1) const { return ReadFile(spool.file(std::to_string(n) + ".env")); }
    std::string logins() const { return ReadFile(spool.file("auth.log")); }
};

// What the mail dialog sets up, with two attachments.
struct Mail {
    // Must stay ahead of archive and image: their initialisers call files.file(), and members are
    // initialised in the order of declaration.
    TempFolder files;
    std::string archive = files.file("20240517000001 张小明.zip");
    std::string image = files.file("左手拇指_a.bmp");
    std::string subject = "皮纹档案-[ 20240517000001 张小明 ]";

    Mail() {
        WriteFile(archive, vz::nettest::JpegPhoto(200, 100, 4));  // any binary bytes
        WriteFile(image, vz::nettest::GreyBmp(vz::nettest::Fingerprint(3)));
    }
    // Recipients, lines and attachments are added to what smtp already holds, so call this once
    // per client. The trust anchor is left to the caller, and a setter called afterwards, such as
    // SetPassword, replaces the value given here.
    void fill(CSmtp& smtp, int security, unsigned short port) const {
        smtp.SetSecurityType(security);
        smtp.SetServer("127.0.0.1", port);
        smtp.SetLogin(kUser);
        smtp.SetPassword(kPassword);
        smtp.SetSenderName(subject);
        smtp.SetSubject(subject);
        smtp.SetSenderMail(kUser);
        smtp.AddRecipient("archive@vidazo.test");
        smtp.SetPriority(3);
        smtp.SetMailer("皮纹采集客户端");
        smtp.AddMessageLine("皮纹档案!请查收!");
        smtp.AddMessageLine("第二行");
        smtp.AddAttachment(archive);
        smtp.AddAttachment(image);
    }
};

// mail_check.py's findings, keyed by their first word.
std::multimap<std::string, std::string> Check(const std::string& eml) {
    // A failing checker is recorded as a test failure, but its output is still parsed, so the
    // value checks that follow report what is missing as well.
    auto r = RunCommand("/usr/bin/python3 " + ShellQuote(kCheck) + " " + ShellQuote(eml));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // A multimap because a mail with two files gives two "attachment" lines. Equal keys keep their
    // order of insertion, which lets the caller compare attachments in message order.
    std::multimap<std::string, std::string> found;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        auto space = line.find(' ');
        // "defects 0" becomes the key "defects" with the value "0". Without a space, substr(0,
        // npos) takes the whole line as the key and the value stays empty.
        found.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
    }
    return found;
}

std::string Value(const std::multimap<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? "<none>" : it->second;
}

// One set of certificates costs five openssl runs, so it is made per suite and not per test. Tests
// that need none of it use plain TEST with other suite names and skip that cost.
class NetSmtp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certs_ = new Certificates; }
    static void TearDownTestSuite() {
        delete certs_;
        certs_ = nullptr;
    }
    static Certificates* certs_;
};
Certificates* NetSmtp::certs_ = nullptr;

// Sends the same mail once per login method and follows it to the far end: which login the server
// logged, the envelope, the headers, the text and both attachments. The security value has to suit
// the server mode in each row.
TEST_F(NetSmtp, DeliversThroughEveryLoginOverStartTlsAndTls) {
    struct Case {
        const char* mode;
        int security;
        const char* auth;  // as the server offers them, in order
        const char* realm;
        const char* used;
    } const cases[] = {
        {"starttls", kSmtpStartTls, "LOGIN", "", "LOGIN"},
        {"starttls", kSmtpStartTls, "PLAIN", "", "PLAIN"},
        {"starttls", kSmtpStartTls, "CRAM-MD5", "", "CRAM-MD5"},
        {"starttls", kSmtpStartTls, "DIGEST-MD5", "vidazo.test", "DIGEST-MD5"},
        {"tls", kSmtpTls, "PLAIN,LOGIN", "", "LOGIN"},  // LOGIN is tried first
        {"tls", kSmtpTls, "CRAM-MD5,PLAIN", "", "PLAIN"},
        {"tls", kSmtpTls, "CRAM-MD5", "", "CRAM-MD5"},
        {"tls", kSmtpTls, "DIGEST-MD5", "", "DIGEST-MD5"},  // no realm in the challenge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.auth);
        Peer peer(c.mode, c.auth, certs_, "good", c.realm);
        Mail mail;
        // Declared outside the client's scope because the trace callback holds a reference to it
        // and is used until the client is gone.
        std::vector<std::string> trace;
        {
            CSmtp smtp;
            smtp.SetTrustAnchorFile(certs_->ca());
            smtp.SetTrace([&](const std::string& t) { trace.push_back(t); });
            mail.fill(smtp, c.security, peer.port());
            try {
                smtp.SendMail();
            } catch (const ECSmtp& e) {
                ADD_FAILURE() << "ECSmtp " << e.GetErrorNum() << " " << e.GetErrorText() << "\n" << smtp.LastReply();
                // Without a delivered mail the spool files are missing, so the remaining checks
                // would only add noise; the next case still runs.
                continue;
            }
        }
        // The log is compared as a whole, so a second logged login would fail the test as well as
        // a wrong one.
        EXPECT_EQ(peer.logins(), std::string(c.used) + "\n");
        // The login exchange is never traced.
        for (const auto& t : trace) {
            // rfind with position 0 looks at the start of the text only, so it gives 0 exactly
            // when the line begins with "AUTH". The base64 search below covers the password as
            // AUTH LOGIN sends it, encoded on its own line.
            EXPECT_NE(t.rfind("AUTH", 0), 0u) << t;
            EXPECT_EQ(t.find(vz::base64Encode(kPassword)), std::string::npos) << t;
        }
        EXPECT_NE(std::find(trace.begin(), trace.end(), "MAIL FROM:<" + kUser + ">\r\n"), trace.end());
        EXPECT_EQ(peer.envelope(), kUser + "\narchive@vidazo.test\n");
        auto found = Check(peer.message());
        // Subject and sender name are expected as GBK bytes, whereas the body is compared below
        // with the UTF-8 text as the checker prints it.
        EXPECT_EQ(Value(found, "subject"), Hex(vz::utf8ToGbk(mail.subject)));
        EXPECT_EQ(Value(found, "from"), Hex(vz::utf8ToGbk(mail.subject) + " <" + kUser + ">"));
        EXPECT_EQ(Value(found, "to"), Hex("<archive@vidazo.test>"));
        // The two AddMessageLine calls come back as two lines with one break between them.
        EXPECT_EQ(Value(found, "text"), Hex("皮纹档案!请查收!\n第二行"));
        EXPECT_EQ(Value(found, "defects"), "0");
        std::vector<std::string> attachments;
        for (auto [it, end] = found.equal_range("attachment"); it != end; ++it) attachments.push_back(it->second);
        // An ASSERT, because the loop below indexes both entries.
        ASSERT_EQ(attachments.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            std::string path = i == 0 ? mail.archive : mail.image;
            std::string bytes = ReadFile(path);
            std::string name = path.substr(path.rfind('/') + 1);
            // Each finding is the file name in GBK as hex, the MD5 of the content and the size in
            // bytes, so a changed, cut or padded file is caught.
            EXPECT_EQ(attachments[std::size_t(i)],
                      Hex(vz::utf8ToGbk(name)) + " " + Md5Hex(bytes) + " " + std::to_string(bytes.size()));
        }
    }
}

// The error number depends on the login method: LOGIN and CRAM-MD5 share 406, PLAIN gives 302 and
// DIGEST-MD5 gives 306. The server offers just one method per case, so the client cannot fall back
// to another.
TEST_F(NetSmtp, BadPasswordGivesTheLoginError) {
    struct Case {
        const char* auth;
        int id;
    } const cases[] = {{"LOGIN", 406}, {"PLAIN", 302}, {"CRAM-MD5", 406}, {"DIGEST-MD5", 306}};
    for (const auto& c : cases) {
        Peer peer("tls", c.auth, certs_);
        Mail mail;
        CSmtp smtp;
        smtp.SetTrustAnchorFile(certs_->ca());
        mail.fill(smtp, kSmtpTls, peer.port());
        // Has to follow fill, which sets the right password.
        smtp.SetPassword("wrong");
        // Setting SMTP_TRACE in the environment prints the dialogue to stderr when a case needs a
        // closer look.
        if (getenv("SMTP_TRACE")) smtp.SetTrace([](const std::string& t) { fprintf(stderr, "== %s", t.c_str()); });
        try {
            smtp.SendMail();
            ADD_FAILURE() << c.auth << " accepted a bad password";
        } catch (const ECSmtp& e) {
            EXPECT_EQ(e.GetErrorNum(), c.id) << c.auth;
        }
    }
    EXPECT_EQ(ECSmtp(406).GetErrorText(), "Bad login or password");
}

// Covers the two ways a certificate can fail, an unknown issuer and a foreign host name, both with
// TLS from the first byte and after STARTTLS. All four end in 414.
TEST_F(NetSmtp, UntrustedOrMisnamedCertificateIsRefused) {
    struct Case {
        const char* mode;
        int security;
        const char* cert;
        bool anchor;
    } const cases[] = {
        {"tls", kSmtpTls, "good", false},  // only the system store: our CA is unknown
        {"starttls", kSmtpStartTls, "good", false},
        {"tls", kSmtpTls, "wrong", true},  // trusted, but issued for another host
        {"starttls", kSmtpStartTls, "wrong", true},
    };
    for (const auto& c : cases) {
        Peer peer(c.mode, "LOGIN", certs_, c.cert);
        Mail mail;
        CSmtp smtp;
        if (c.anchor) smtp.SetTrustAnchorFile(certs_->ca());
        mail.fill(smtp, c.security, peer.port());
        try {
            smtp.SendMail();
            ADD_FAILURE() << c.mode << " " << c.cert << " was accepted";
        } catch (const ECSmtp& e) {
            EXPECT_EQ(e.GetErrorNum(), 414) << c.mode << " " << c.cert;
            EXPECT_EQ(e.GetErrorText(), "SSL problem");
        }
        // No stored mail means that the refusal came before any message was delivered.
        EXPECT_FALSE(std::filesystem::exists(peer.message()));
    }
}

// A client told to use STARTTLS must stop with 416 when the server does not offer it. Going on
// would send the login in clear text.
TEST_F(NetSmtp, StartTlsThatIsNotOfferedIsRefused) {
    Peer peer("plain", "LOGIN", nullptr);
    Mail mail;
    CSmtp smtp;
    mail.fill(smtp, kSmtpStartTls, peer.port());
    try {
        smtp.SendMail();
        ADD_FAILURE() << "sent without TLS";
    } catch (const ECSmtp& e) {
        EXPECT_EQ(e.GetErrorNum(), 416);
    }
}

// Line breaks in texts must neither end the message nor add headers or commands.
TEST_F(NetSmtp, LineBreaksAndDotsCannotBreakOutOfTheMessage) {
    Peer peer("plain", "LOGIN", nullptr);
    Mail mail;
    {
        CSmtp smtp;
        smtp.SetServer("127.0.0.1", peer.port());
        smtp.SetLogin(kUser);
        smtp.SetPassword(kPassword);
        smtp.SetSenderMail(kUser);
        // A header field ends at a line break unless the next line starts with a space or tab, so
        // this text would add a Bcc header if it were written unchanged.
        smtp.SetSubject("档案\r\nBcc: thief@elsewhere.test");
        smtp.AddRecipient("archive@vidazo.test");
        // A line holding a single dot ends the message in SMTP. The client therefore has to double
        // leading dots, and the server takes one off again; "..two" checks that both of its own
        // dots survive.
        smtp.AddMessageLine(".");
        smtp.AddMessageLine("a\r\n.\r\nRSET\r\nQUIT");
        smtp.AddMessageLine("..two\nthree");
        // An address goes into a command, where a break cannot be folded away, so it is refused on
        // entry. The envelope check below shows that the recipient added earlier stays and this
        // one is not kept.
        EXPECT_THROW(smtp.AddRecipient("x@y.test>\r\nRCPT TO:<thief@elsewhere.test"), ECSmtp);
        ASSERT_NO_THROW(smtp.SendMail());
    }
    EXPECT_EQ(peer.envelope(), kUser + "\narchive@vidazo.test\n");
    auto found = Check(peer.message());
    EXPECT_EQ(Value(found, "bcc"), "None");
    // The breaks inside a text, CRLF as well as a lone LF, become ordinary line ends: the second
    // text yields "a", ".", "RSET" and "QUIT". The two breaks at the end are that of "three" and
    // the empty line before the final dot.
    EXPECT_EQ(Value(found, "text"), Hex(".\na\n.\nRSET\nQUIT\n..two\nthree\n\n"));
    // The line break became a folded continuation of the subject.
    EXPECT_NE(ReadFile(peer.message()).find("Subject: " + vz::utf8ToGbk("档案") + "\r\n Bcc: thief"), std::string::npos);
}

// A missing attachment is found before the transaction starts, so nothing waits
// on a half-sent message.
TEST_F(NetSmtp, MissingAttachmentFailsAtOnce) {
    Peer peer("plain", "LOGIN", nullptr);
    Mail mail;
    CSmtp smtp;
    mail.fill(smtp, kSmtpPlain, peer.port());
    // Comes third, after two files that exist, so the client has to look through the whole list
    // before it starts the transaction.
    smtp.AddAttachment(mail.files.file("gone.zip"));
    auto start = std::chrono::steady_clock::now();
    try {
        smtp.SendMail();
        ADD_FAILURE() << "sent without the attachment";
    } catch (const ECSmtp& e) {
        EXPECT_EQ(e.GetErrorNum(), 404);
        EXPECT_EQ(e.GetErrorText(), "File not exist");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(std::filesystem::exists(peer.message()));
}

// Fixes the exact bytes written for values that were never set, which is why the raw file is
// searched and not the checker's output.
TEST_F(NetSmtp, EmptyMessageAndEmptySenderName) {
    Peer peer("plain", "LOGIN", nullptr);
    {
        CSmtp smtp;
        smtp.SetServer("127.0.0.1", peer.port());
        smtp.SetLogin(kUser);
        smtp.SetPassword(kPassword);
        smtp.SetSenderMail(kUser);
        smtp.AddRecipient("archive@vidazo.test", "档案室");
        ASSERT_NO_THROW(smtp.SendMail());
    }
    std::string raw = ReadFile(peer.message());
    // The empty sender name still leaves its separating space, hence two spaces. A recipient's
    // name, below, is followed by "<" with no space.
    EXPECT_NE(raw.find("From:  <" + kUser + ">\r\n"), std::string::npos);
    EXPECT_NE(raw.find("Subject:  \r\n"), std::string::npos);
    EXPECT_NE(raw.find("To: " + vz::utf8ToGbk("档案室") + "<archive@vidazo.test>\r\n"), std::string::npos);
    // SetPriority is not called here, so this is the default.
    EXPECT_NE(raw.find("X-Priority: 3 (Normal)\r\n"), std::string::npos);
    // The body is one line holding a space, then the empty line before the final dot.
    EXPECT_EQ(raw.substr(raw.size() - 9), "\r\n\r\n \r\n\r\n");
}

// A server that drops the line while the message is being sent gives an error,
// never a signal that ends the program, and no hang on a QUIT nobody reads.
TEST_F(NetSmtp, DroppedConnectionDuringDataIsAnError) {
    struct Case {
        const char* mode;
        int security;
    } const cases[] = {{"plain", kSmtpPlain}, {"tls", kSmtpTls}};
    for (const auto& c : cases) {
        // Only the TLS case gets certificates; the final true makes the server drop the connection
        // during DATA.
        Peer peer(c.mode, "LOGIN", std::string(c.mode) == "tls" ? certs_ : nullptr, "good", "", true);
        Mail mail;
        // 8 MiB replaces the small archive, so that the client is still writing when the
        // connection goes away. A short mail could disappear into the socket buffers before the
        // drop is noticed.
        vz::nettest::WriteFile(mail.archive, std::string(8 << 20, 'a'));
        auto start = std::chrono::steady_clock::now();
        try {
            // The client lives inside the try block, so its destructor has run before the time is
            // checked, and a wait on QUIT there would count too.
            CSmtp smtp;
            smtp.SetTrustAnchorFile(certs_->ca());
            mail.fill(smtp, c.security, peer.port());
            smtp.SendMail();
            ADD_FAILURE() << c.mode << ": sent into a dropped connection";
        } catch (const ECSmtp& e) {
            // Which operation notices the drop depends on timing and on TLS, so any of the three
            // numbers is accepted.
            EXPECT_TRUE(e.GetErrorNum() == 102 || e.GetErrorNum() == 400 || e.GetErrorNum() == 414)
                << c.mode << " " << e.GetErrorNum();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.mode;
    }
}

TEST(NetSmtpText, EhloKeywords) {
    // XCRAM-MD5X wraps a real method name in other letters, to show that a match has to be a whole
    // word.
    const std::string reply = "250-vidazo.test\r\n250-AUTH PLAIN LOGIN\r\n250-AUTH=LOGIN\r\n250-XCRAM-MD5X\r\n"
                              "250-STARTTLS\r\n250 HELP\r\n";
    struct Case {
        const char* word;
        // Case does not matter, and a word may follow a space, a hyphen or an equals sign. "250"
        // is not found although it starts every line, so a reply code cannot pass for a keyword.
        bool found;
    } const cases[] = {{"auth", true}, {"LOGIN", true}, {"plain", true}, {"STARTTLS", true},
                       {"CRAM-MD5", false}, {"HELP", true}, {"vidazo.test", true}, {"250", false}};
    for (const auto& c : cases) EXPECT_EQ(CSmtp::HasEhloKeyword(reply, c.word), c.found) << c.word;
    EXPECT_FALSE(CSmtp::HasEhloKeyword("250 XLOGIN\r\n", "LOGIN"));
    EXPECT_TRUE(CSmtp::HasEhloKeyword("250 AUTH=LOGIN\r\n", "LOGIN"));
    EXPECT_FALSE(CSmtp::HasEhloKeyword("LOGIN\r\n", "LOGIN"));  // never at the first character
}

TEST(NetSmtpText, ErrorTexts) {
    EXPECT_EQ(ECSmtp::ErrorText(0), "");
    EXPECT_EQ(ECSmtp::ErrorText(203), "Undefined at least one reciepent");
    EXPECT_EQ(ECSmtp::ErrorText(417), "AUTH LOGIN is not supported by the server");
    // Numbers in gaps of the table, past its end or negative share one fallback text.
    for (int id : {109, 403, 999, -1}) EXPECT_EQ(ECSmtp::ErrorText(id), "Undefined error id") << id;
}

}  // namespace

namespace {

// Replies given byte for byte, to show how the client reads and answers them.
struct ScriptedPeer {
    // As in Peer, the folder comes first so that it outlives the process.
    TempFolder spool;
    std::unique_ptr<PeerProcess> process;
    // With `certs`, STARTTLS is followed by a handshake with its good certificate.
    ScriptedPeer(const std::string& greeting, const std::vector<std::string>& replies, double byteDelay = 0,
                 const Certificates* certs = nullptr) {
        // The replies follow the options as positional arguments, in the order in which they are
        // to be sent.
        std::vector<std::string> args = {"--spool", spool.path(), "--greeting", Hex(greeting),
                                         "--byte-delay", std::to_string(byteDelay)};
        if (certs) args.insert(args.end(), {"--cert", certs->cert("good"), "--key", certs->key("good")});
        for (const auto& r : replies) args.push_back(Hex(r));
        process = std::make_unique<PeerProcess>(NET_TEST_DIR "/smtp_script_peer.py", args);
    }
    unsigned short port() const { return process->port(); }
    // What the client sent, once the peer has finished.
    std::string received() {
        // The process is ended before the file is read, so the file is complete. The pointer is
        // null afterwards, so port() must not be called again.
        process.reset();
        return ReadFile(spool.file("received"));
    }
};

// The smallest set-up these tests need: server, login, sender and one recipient. The security type
// stays at its default, under which the scripts talk in clear text.
void Basic(CSmtp& smtp, unsigned short port) {
    smtp.SetServer("127.0.0.1", port);
    smtp.SetLogin("u");
    smtp.SetPassword("p");
    smtp.SetSenderMail("u@vidazo.test");
    smtp.AddRecipient("r@vidazo.test");
}

// A hyphen after the code announces more lines. The greeting takes three lines to finish, and the
// EHLO reply ends with a bare "250" that has neither space nor text.
TEST(NetSmtpScript, ContinuationLinesAndBareCodesEndReplies) {
    // The six replies answer EHLO, MAIL FROM, RCPT TO, DATA, the end of the message and QUIT. A
    // login step would need more of them.
    ScriptedPeer peer("220-first line\r\n220-second line\r\n220 ready\r\n",
                      {"250-vidazo.test\r\n250\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n",
                       "221 bye\r\n"});
    {
        CSmtp smtp;
        Basic(smtp, peer.port());
        smtp.AddMessageLine("hello");
        ASSERT_NO_THROW(smtp.SendMail());
    }
    std::string sent = peer.received();
    EXPECT_EQ(sent.rfind("EHLO ", 0), 0u) << sent;
    EXPECT_NE(sent.find("\r\nMAIL FROM:<u@vidazo.test>\r\nRCPT TO:<r@vidazo.test>\r\nDATA\r\n"), std::string::npos);
    // The headers end at the first empty line, then come the text, an empty line and the closing
    // dot.
    EXPECT_NE(sent.find("\r\n\r\nhello\r\n\r\n.\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 6), "QUIT\r\n");
    EXPECT_EQ(sent.find("AUTH"), std::string::npos) << "no AUTH offered, none tried";
}

// The peer answers every line it reads with one scripted write; a write that holds
// two replies leaves one line without an answer of its own, so the mail goes
// through only when the client keeps the second reply for its next command.
TEST(NetSmtpScript, TwoRepliesInOneWriteAreBothRead) {
    const std::vector<std::string> rest = {"354 go\r\n", "250 queued\r\n", "221 bye\r\n"};
    // Takes its list by value, so the caller's short list can be extended with the replies that
    // end each script.
    auto with = [&](std::vector<std::string> first) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    // Each script is one write shorter than the dialogue needs. Without a login six replies follow
    // the greeting and five writes are given; with AUTH LOGIN it is nine replies in eight writes.
    struct Case {
        const char* what;
        std::string greeting;
        std::vector<std::string> replies;
    } const cases[] = {
        {"greeting and EHLO reply", "220 ready\r\n250 vidazo.test\r\n", with({"250 ok\r\n", "250 ok\r\n"})},
        {"EHLO and MAIL FROM replies", "220 ready\r\n", with({"250 vidazo.test\r\n250 ok\r\n", "250 ok\r\n"})},
        {"continued EHLO reply and a login challenge", "220 ready\r\n",
         with({"250-vidazo.test\r\n250 AUTH LOGIN\r\n334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n",
               "250 ok\r\n", "250 ok\r\n"})},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer(c.greeting, c.replies);
        {
            CSmtp smtp;
            Basic(smtp, peer.port());
            smtp.AddMessageLine("hello");
            // A client that lost the second reply would wait for one that never comes; the limit
            // turns that wait into a reported error.
            smtp.SetTimeLimit(5);
            try {
                smtp.SendMail();
            } catch (const ECSmtp& e) {
                ADD_FAILURE() << c.what << ": ECSmtp " << e.GetErrorNum() << "\n" << smtp.LastReply();
            }
        }
        std::string sent = peer.received();
        EXPECT_NE(sent.find("RCPT TO:<r@vidazo.test>\r\nDATA\r\n"), std::string::npos) << c.what << "\n" << sent;
        EXPECT_EQ(sent.substr(sent.size() - 6), "QUIT\r\n") << c.what;
    }
}

// Whatever came in clear text with the answer to STARTTLS (here a second EHLO
// reply offering a login) is not the protected server's word and is dropped.
TEST_F(NetSmtp, ClearTextSentWithTheStartTlsAnswerIsNeverRead) {
    // The write answering STARTTLS also carries a forged EHLO reply that offers AUTH PLAIN, while
    // the real reply after the handshake offers no login. A client that kept the clear text would
    // therefore send AUTH.
    ScriptedPeer peer("220 ready\r\n",
                      {"250-vidazo.test\r\n250 STARTTLS\r\n", "220 go ahead\r\n250-vidazo.test\r\n250 AUTH PLAIN\r\n",
                       "250 vidazo.test\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n",
                       "221 bye\r\n"},
                      0, certs_);
    {
        CSmtp smtp;
        Basic(smtp, peer.port());
        smtp.SetSecurityType(kSmtpStartTls);
        smtp.SetTrustAnchorFile(certs_->ca());
        smtp.AddMessageLine("hello");
        smtp.SetTimeLimit(10);
        try {
            smtp.SendMail();
        } catch (const ECSmtp& e) {
            ADD_FAILURE() << "ECSmtp " << e.GetErrorNum() << "\n" << smtp.LastReply();
        }
    }
    std::string sent = peer.received();
    EXPECT_EQ(sent.find("AUTH"), std::string::npos) << sent;
    // EHLO has to be sent again right after the handshake, because what the server offered in
    // clear text no longer counts.
    EXPECT_NE(sent.find("STARTTLS\r\nEHLO "), std::string::npos) << sent;
    EXPECT_EQ(sent.substr(sent.size() - 6), "QUIT\r\n");
}

// After a 530 the server wants nothing more on this connection: no QUIT.
TEST(NetSmtpScript, A530DuringTheOpeningEndsWithoutQuit) {
    struct Case {
        const char* authReply;
        bool quit;
    } const cases[] = {{"530 5.7.0 Must issue a STARTTLS command first\r\n", false},
                       {"504 5.5.4 Unrecognized authentication type\r\n", true}};
    for (const auto& c : cases) {
        // Both cases end in 303 and have a "221 bye" ready; they differ only in whether the client
        // asks for it.
        ScriptedPeer peer("220 ready\r\n", {"250-vidazo.test\r\n250 AUTH LOGIN\r\n", c.authReply, "221 bye\r\n"});
        CSmtp smtp;
        Basic(smtp, peer.port());
        try {
            smtp.SendMail();
            ADD_FAILURE() << "accepted";
        } catch (const ECSmtp& e) {
            EXPECT_EQ(e.GetErrorNum(), 303);
        }
        // The client still exists here, so the QUIT in the 504 case was sent by the failing
        // SendMail and not by its destructor.
        std::string sent = peer.received();
        EXPECT_EQ(sent.find("QUIT") != std::string::npos, c.quit) << sent;
    }
}

// However the server stalls, the mail ends with "Server not responding" once its
// time limit is over: a trickle restarts every read's own time-out.
TEST(NetSmtpScript, SlowOrSilentServerEndsAtTheTimeLimit) {
    const std::vector<std::string> wholeMail = {"250 vidazo.test\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
                                                "250 queued\r\n", "221 bye\r\n"};
    // In the trickle case the replies up to "queued" come to 53 bytes, which at 0.1 seconds each
    // is over five seconds against a limit of two. The other two scripts run out of replies, so
    // the client waits for its EHLO or its MAIL FROM answer.
    struct Case {
        const char* what;
        std::vector<std::string> replies;
        double byteDelay;
    } const cases[] = {
        {"trickle: each reply in time, the mail not", wholeMail, 0.1},
        {"silent after the greeting", {}, 0},
        {"silent after MAIL FROM", {"250 vidazo.test\r\n"}, 0},
    };
    const int limit = 2;
    for (const auto& c : cases) {
        ScriptedPeer peer("220 ready\r\n", c.replies, c.byteDelay);
        CSmtp smtp;
        Basic(smtp, peer.port());
        smtp.AddMessageLine("hello");
        smtp.SetTimeLimit(limit);
        auto start = std::chrono::steady_clock::now();
        try {
            smtp.SendMail();
            ADD_FAILURE() << c.what << ": sent";
        } catch (const ECSmtp& e) {
            EXPECT_EQ(e.GetErrorNum(), 402) << c.what;
        }
        // Three seconds of slack cover connecting and closing; waiting out a longer read time-out
        // would exceed them.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(limit + 3)) << c.what;
    }
}

// A reply that cannot be one fails when it shows, without waiting for more.
TEST(NetSmtpScript, MalformedOrOversizedReplyFailsAtOnce) {
    std::string longLines;
    // Each line is 606 bytes with its CRLF, far shorter than the endless line below, and 20 of
    // them make 12120 bytes of continuation lines. That trips the limit on the whole reply (408)
    // and not the one on a single line (407).
    for (int i = 0; i < 20; ++i) longLines += "220-" + std::string(600, 'x') + "\r\n";
    // The greeting cases fail on the first reply. "2200" has no line end, so it must be refused at
    // its fourth digit, and "25O" ends in the letter O.
    struct Case {
        const char* what;
        std::string greeting;
        std::vector<std::string> replies;
        int id;
    } const cases[] = {
        {"four digits", "2200\r\n", {}, 407},
        {"four digits, nothing after", "2200", {}, 407},
        {"two digits", "22 ready\r\n", {}, 407},
        {"no separator", "220ready\r\n", {}, 407},
        {"no code", "ready\r\n", {}, 407},
        {"empty line", "\r\n", {}, 407},
        {"bad continuation", "220-ok\r\nwelcome\r\n220 ok\r\n", {}, 407},
        {"letter in the EHLO reply", "220 ready\r\n", {"250-vidazo.test\r\n25O ok\r\n"}, 407},
        {"endless line", "220 " + std::string(1200, 'x'), {}, 407},
        {"reply over its size", longLines, {}, 408},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer(c.greeting, c.replies);
        CSmtp smtp;
        Basic(smtp, peer.port());
        // Far above the ten seconds allowed below, so a quick failure cannot be the time limit at
        // work.
        smtp.SetTimeLimit(60);
        auto start = std::chrono::steady_clock::now();
        try {
            smtp.SendMail();
            ADD_FAILURE() << c.what << ": sent";
        } catch (const ECSmtp& e) {
            EXPECT_EQ(e.GetErrorNum(), c.id) << c.what;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.what;
    }
}

TEST(NetSmtpScript, AuthEqualsFormAndAttachmentLines) {
    TempFolder dir;
    // 54 bytes fill one base64 line exactly (54 / 3 * 4 = 72), the edge case in which nothing is
    // left over for a last, shorter line.
    WriteFile(dir.file("54.bin"), std::string(54, '\x01'));
    // The login is offered only as "AUTH=LOGIN", and the client has to take that form as well.
    ScriptedPeer peer("220 ready\r\n", {"250-vidazo.test\r\n250 AUTH=LOGIN\r\n", "334 VXNlcm5hbWU6\r\n",
                                        "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
                                        "250 queued\r\n", "221 bye\r\n"});
    {
        CSmtp smtp;
        Basic(smtp, peer.port());
        smtp.AddAttachment(dir.file("54.bin"));
        ASSERT_NO_THROW(smtp.SendMail());
    }
    std::string sent = peer.received();
    // User and password go out on lines of their own, "u" as dQ== and "p" as cA==.
    EXPECT_NE(sent.find("AUTH LOGIN\r\n" + vz::base64Encode("u") + "\r\n" + vz::base64Encode("p") + "\r\n"), std::string::npos);
    // 54 bytes: one full line of 72 characters, then the empty line of the last piece.
    std::string line = vz::base64Encode(std::string(54, '\x01'));
    EXPECT_EQ(line.size(), 72u);
    // The closing boundary is the one announced in the Content-Type header with two hyphens in
    // front and two behind, so both literals here have to change together.
    EXPECT_NE(sent.find("filename=\"54.bin\"\r\n\r\n" + line + "\r\n\r\n\r\n--__MESSAGE__ID__54yg6f6h6y456345--\r\n"),
              std::string::npos)
        << sent;
    EXPECT_NE(sent.find("Content-Type: multipart/mixed; boundary=\"__MESSAGE__ID__54yg6f6h6y456345\"\r\n"),
              std::string::npos);
}

}  // namespace

namespace {

// The size limit is checked before any connection: a size that passes goes on to
// connect (and fails there, as nobody listens), one past the limit stops at once.
TEST(NetSmtpText, AttachmentSizeLimitIsCheckedFirst) {
    TempFolder dir;
    ClosedPort closed;
    // The sizes are added up and part of a KiB is not counted: 50000 + 1200 KiB and 1023 bytes
    // still pass as 51200, while 50000 + 1201 = 51201 is refused with 405. 104 is the failed
    // connection, which proves that the size check was passed.
    struct Case {
        std::uint64_t first, second;
        int id;
    } const cases[] = {
        {51200ull << 10, 0, 104},
        {50000ull << 10, (1200ull << 10) + 1023, 104},
        {50000ull << 10, 1201ull << 10, 405},
    };
    // resize_file works only on files that exist, so both are created empty first.
    WriteFile(dir.file("a.bin"), "");
    WriteFile(dir.file("b.bin"), "");
    for (const auto& c : cases) {
        std::filesystem::resize_file(dir.file("a.bin"), 0);
        std::filesystem::resize_file(dir.file("a.bin"), c.first);  // sparse: no disk used
        std::filesystem::resize_file(dir.file("b.bin"), c.second);
        CSmtp smtp;
        Basic(smtp, closed.port());
        smtp.AddAttachment(dir.file("a.bin"));
        smtp.AddAttachment(dir.file("b.bin"));
        try {
            smtp.SendMail();
            ADD_FAILURE() << "sent";
        } catch (const ECSmtp& e) {
            EXPECT_EQ(e.GetErrorNum(), c.id) << c.first + c.second;
        }
    }
}

}  // namespace
