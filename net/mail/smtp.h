// SMTP client: one mail with text lines and attachments, over a plain
// connection, STARTTLS or TLS from the start, with AUTH LOGIN, PLAIN, CRAM-MD5
// or DIGEST-MD5. Every failure throws ECSmtp.
//
// Texts (subject, names, lines, mailer) are UTF-8 here and go out as GBK.
#pragma once

#include "net/mail/mail_channel.h"
#include "net/mail/smtp_error.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum SmtpSecurity { kSmtpPlain = 0, kSmtpStartTls = 1, kSmtpTls = 2 };

class CSmtp {
public:
    CSmtp();
    ~CSmtp();  // closes the connection; never throws
    CSmtp(const CSmtp&) = delete;
    CSmtp& operator=(const CSmtp&) = delete;

    void SetServer(const std::string& name, unsigned short port);
    void SetLogin(const std::string& login) { login_ = login; }
    void SetPassword(const std::string& password) { password_ = password; }
    void SetSenderMail(const std::string& mail) { senderMail_ = mail; }
    void SetSenderName(const std::string& name) { senderName_ = name; }
    void SetSubject(const std::string& subject) { subject_ = subject; }
    void SetMailer(const std::string& mailer) { mailer_ = mailer; }
    void SetPriority(int priority) { priority_ = priority; }
    void SetSecurityType(int type) { security_ = type; }
    // A PEM file of one more certificate authority to trust beside the system's.
    void SetTrustAnchorFile(const std::string& path) { trustAnchor_ = path; }
    // The longest one call of ConnectServer, SendMail or CloseConnection may take
    // in all, however slowly the server answers; 300 seconds unless set.
    void SetTimeLimit(int seconds) { timeLimitSeconds_ = seconds; }
    // Receives every text sent and received, except the lines of the login.
    void SetTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

    void AddRecipient(const std::string& mail, const std::string& name = {});
    void AddMessageLine(const std::string& text) { lines_.push_back(text); }
    void AddAttachment(const std::string& path) { attachments_.push_back(path); }

    bool ConnectServer(const std::string& server, unsigned short port);
    void SendMail();
    // Sends QUIT while greeted and closes. Errors of QUIT throw (308, ...).
    void CloseConnection();

    // True when `word` stands in the reply as an EHLO keyword.
    static bool HasEhloKeyword(const std::string& reply, const std::string& word);
    // The text of the last reply read.
    const std::string& LastReply() const { return receiveBuffer_; }

    struct Command;  // one row of the command table
    class DeadlineScope;

private:
    void sendCommand(const Command& c, const std::string& text);
    void readReply(const Command& c);
    void sendAndRead(const Command& c, const std::string& text) {
        sendCommand(c, text);
        readReply(c);
    }
    void openTls();
    void authenticate(const std::string& ehloReply);
    void digestMd5();
    std::string buildHeader() const;
    void sendAttachment(const std::string& path);
    void checkAttachments() const;
    void closeQuietly();

    std::string localHost_;
    std::string senderMail_, senderName_, subject_, mailer_;
    std::string login_, password_;
    std::string server_;
    unsigned short port_ = 0;
    int priority_ = 3;
    std::vector<std::pair<std::string, std::string>> recipients_;  // name, mail
    std::vector<std::string> attachments_;
    std::vector<std::string> lines_;
    int security_ = kSmtpPlain;
    int timeLimitSeconds_ = 300;
    std::string trustAnchor_;
    std::function<void(const std::string&)> trace_;
    std::string receiveBuffer_;
    std::string unread_;  // received after the last reply read
    vz::mail::MailChannel channel_;
    bool greeted_ = false;
    bool inData_ = false;  // between DATA and the end of data: QUIT would be taken as text
};
