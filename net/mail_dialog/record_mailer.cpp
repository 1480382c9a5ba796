/*
 * Packs a record folder into a zip, mails it, and reports the outcome as display text instead of
 * throwing mail errors. RecordMailer runs that one blocking function on its own thread and hands
 * its progress and result to a callback. The small helpers derive the sender, the security type
 * and the port from what the operator typed.
 */
#include "net/mail_dialog/record_mailer.h"

#include "net/mail/smtp.h"
#include "net/zip/zip_folder.h"
#include "platform/scoped_folder.h"

namespace fs = std::filesystem;

namespace vz::mail {

namespace {

// A separator in the name would point into another folder, so "a/b" gives "a_b.zip"; an empty or
// dot name becomes "record.zip".
std::string archiveName(const std::string& recordName)
{
    std::string name = recordName;
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "record";
    return name + ".zip";
}

void sendWith(const RecordMail& m, int security, const std::string& archive)
{
    CSmtp smtp;
    smtp.SetSecurityType(security);
    smtp.SetTrustAnchorFile(m.extraCaFile);
    const std::string subject = mailSubject(m.recordName);
    smtp.SetSenderName(subject);
    smtp.SetSubject(subject);
    smtp.SetServer(m.server, m.port);
    smtp.SetLogin(m.user);
    smtp.SetPassword(m.password);
    smtp.SetSenderMail(senderAddress(m.user, m.server));
    smtp.AddRecipient(m.recipient);
    smtp.SetPriority(3);
    smtp.SetMailer("皮纹采集客户端");
    smtp.AddMessageLine("皮纹档案!请查收!");
    smtp.AddMessageLine(m.message);
    smtp.AddAttachment(archive);
    smtp.SendMail();
}

} // namespace

std::string senderAddress(const std::string& login, const std::string& server)
{
    if (login.find('@') != std::string::npos)
        return login;
    std::string domain = server;
    for (char& c : domain)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // Each search restarts at the front, so a match formed by an erase goes too: "smsmtp.tp.x"
    // becomes "smtp.x", then "x".
    for (std::size_t at; (at = domain.find("smtp.")) != std::string::npos;)
        domain.erase(at, 5);
    return login + "@" + domain;
}

int securityForPort(unsigned short port)
{
    return port == 465 ? kSmtpTls : kSmtpStartTls;
}

std::optional<unsigned short> parsePort(const std::string& text)
{
    // Five digits keep the value at 99999 or less, so the sum cannot overflow; "00025" passes as
    // 25.
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<unsigned short>(value);
}

std::string mailSubject(const std::string& recordName)
{
    return "皮纹档案-[ " + recordName + " ]";
}

std::string sendRecordMail(const RecordMail& m, const std::function<void(const std::string&)>& status)
{
    ScopedFolder folder(m.temporaryRoot, "mail-");
    if (folder.path().empty())
        return "打包失败!无法创建临时目录 " + m.temporaryRoot.string();
    const std::string archive = (folder.path() / archiveName(m.recordName)).string();
    std::string reason;
    if (!ZipFolder(m.recordFolder.string(), archive, reason))
        return "打包失败!" + reason;
    if (status)
        status("发送...");
    try {
        // Two levels are needed: what a handler throws is not caught by its own try, so the outer
        // one takes both the rethrow and a failed second attempt.
        try {
            sendWith(m, m.security, archive);
        } catch (const ECSmtp& e) {
            // A server that offers no STARTTLS is spoken to as before, in the clear.
            if (m.security != kSmtpStartTls || e.GetErrorNum() != 416)
                throw;
            sendWith(m, kSmtpPlain, archive);
        }
    } catch (const ECSmtp& e) {
        return "发送失败!" + e.GetErrorText();
    }
    return "发送成功!";
}

RecordMailer::~RecordMailer()
{
    wait();
}

bool RecordMailer::start(RecordMail mail, Status status)
{
    if (running_)
        return false;
    // An ended thread stays joinable until joined, and assigning over a joinable std::thread
    // terminates the program.
    wait();
    running_ = true;
    thread_ = std::thread([this, mail = std::move(mail), status = std::move(status)] {
        const std::string result = sendRecordMail(mail, [&](const std::string& text) { status(text, false); });
        // Cleared before the last callback, so a receiver of the final text already sees running()
        // as false.
        running_ = false;
        status(result, true);
    });
    return true;
}

void RecordMailer::wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace vz::mail
