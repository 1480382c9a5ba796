#include "net/mail/smtp.h"

#include "net/md5/md5.h"
#include "platform/base64.h"
#include "platform/text.h"

#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

struct CSmtp::Command {
    int id;
    int sendTimeout;     // seconds
    int receiveTimeout;  // seconds
    int expected;        // reply code
    int error;           // thrown when the reply code differs
};

namespace {

using Command = CSmtp::Command;

// One row per command: id, send and receive time-outs, expected code, error id.
constexpr Command SmtpCommandTable[] = {
    {0, 0, 300, 220, 402},     // greeting after connect
    {1, 300, 300, 250, 301},   // EHLO
    {2, 300, 300, 235, 302},   // AUTH PLAIN with initial response
    {3, 300, 300, 334, 303},   // AUTH LOGIN
    {4, 300, 300, 334, 304},   // AUTH CRAM-MD5
    {5, 300, 300, 334, 305},   // AUTH DIGEST-MD5
    {6, 300, 300, 334, 306},   // DIGEST-MD5 response
    {7, 300, 300, 334, 407},   // login line of AUTH LOGIN
    {8, 300, 300, 235, 406},   // last line of an authentication
    {9, 300, 300, 250, 300},   // MAIL FROM
    {10, 300, 300, 250, 309},  // RCPT TO
    {11, 300, 120, 354, 307},  // DATA
    {12, 180, 0, 0, 415},      // data block
    {13, 180, 600, 250, 310},  // end of data
    {14, 300, 300, 221, 308},  // QUIT
    {15, 300, 300, 220, 413},  // STARTTLS
};
enum Row { kGreeting, kEhlo, kAuthPlain, kAuthLogin, kAuthCram, kAuthDigest, kDigestResponse, kLoginLine,
           kAuthEnd, kMailFrom, kRcptTo, kData, kDataBlock, kDataEnd, kQuit, kStartTls };
const Command& Cmd(Row r) { return SmtpCommandTable[r]; }

constexpr const char* kBoundary = "__MESSAGE__ID__54yg6f6h6y456345";
constexpr std::size_t kReplyCapacity = 10239;
constexpr std::size_t kAttachmentPiece = 54;
constexpr std::size_t kSendChunk = 5119;
constexpr std::uint64_t kMaxAttachmentKiB = 51200;
constexpr int kConnectTimeout = 180;

// RFC 5321 allows 512 bytes a line; servers that write longer lines still fit.
constexpr std::size_t kReplyLineCapacity = 1000;
constexpr int kIncompleteReply = -1;
constexpr int kMalformedReply = -2;

struct ReplyScan {
    int code;                // the final line's code, or kIncompleteReply / kMalformedReply
    std::size_t length = 0;  // bytes up to the end of the final line's CR LF
};

// Finds the reply's final line ("ddd text" or "ddd" alone): incomplete while it
// has not all come, malformed as soon as a line is not a reply line or grows past
// the line limit. Lines with a hyphen after the code continue the reply; what
// follows the final line belongs to the next reply.
ReplyScan ScanReply(const std::string& reply) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = reply.find("\r\n", start);
        std::size_t length = (end == std::string::npos ? reply.size() : end) - start;
        if (length + 2 > kReplyLineCapacity) return {kMalformedReply};
        std::string_view line(reply.data() + start, length);
        for (std::size_t i = 0; i < line.size() && i < 3; ++i)
            if (!std::isdigit((unsigned char)line[i])) return {kMalformedReply};
        if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return {kMalformedReply};
        if (end == std::string::npos) return {kIncompleteReply};
        if (line.size() < 3) return {kMalformedReply};
        if (line.size() == 3 || line[3] == ' ')
            return {(line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'), end + 2};
        start = end + 2;
    }
}

// A header value in GBK with its line breaks folded into continuation lines, so a
// line break can neither end the header block nor start a new header.
std::string HeaderValue(const std::string& utf8) {
    std::string gbk = vz::utf8ToGbk(utf8);
    std::string out;
    bool pendingBreak = false;
    for (char c : gbk) {
        if (c == '\r' || c == '\n') {
            pendingBreak = true;
            continue;
        }
        if (pendingBreak && !out.empty()) out += "\r\n ";
        pendingBreak = false;
        out += c;
    }
    return out;
}

// An address may not carry a line break or an angle bracket into a command.
bool IsSafeAddress(const std::string& mail) {
    for (char c : mail)
        if (c == '\r' || c == '\n' || c == '<' || c == '>' || c == '\0') return false;
    return true;
}

// The physical lines of a message text, each dot-stuffed and ended with CRLF.
std::string BodyLines(const std::string& utf8) {
    std::string gbk = vz::utf8ToGbk(utf8);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = gbk.find_first_of("\r\n", start);
        std::string line = gbk.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line[0] == '.') out += '.';
        out += line + "\r\n";
        if (end == std::string::npos) break;
        start = end + 1;
        if (gbk[end] == '\r' && start < gbk.size() && gbk[start] == '\n') ++start;
        if (start >= gbk.size()) break;
    }
    return out;
}

std::string AttachmentName(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    std::string name = vz::utf8ToGbk(cut == std::string::npos ? path : path.substr(cut + 1));
    for (char& c : name)
        if (c == '"' || c == '\r' || c == '\n') c = '_';
    return name;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// Arms the mail's overall deadline for the outermost public call; calls made
// inside it (SendMail connecting first) share the one already running.
class CSmtp::DeadlineScope {
public:
    DeadlineScope(vz::mail::MailChannel& channel, int seconds) : channel_(channel), owner_(!channel.deadline()) {
        if (owner_) channel_.setDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
    }
    ~DeadlineScope() {
        if (owner_) channel_.setDeadline(std::nullopt);
    }
    DeadlineScope(const DeadlineScope&) = delete;
    DeadlineScope& operator=(const DeadlineScope&) = delete;

private:
    vz::mail::MailChannel& channel_;
    bool owner_;
};

CSmtp::CSmtp() = default;

CSmtp::~CSmtp() { closeQuietly(); }

void CSmtp::SetServer(const std::string& name, unsigned short port) {
    server_ = name;
    port_ = port;
}

void CSmtp::AddRecipient(const std::string& mail, const std::string& name) {
    if (mail.empty() || !IsSafeAddress(mail)) throw ECSmtp(209);
    recipients_.emplace_back(name, mail);
}

bool CSmtp::HasEhloKeyword(const std::string& reply, const std::string& word) {
    if (word.empty()) return false;
    auto upper = [](std::string s) {
        for (char& c : s) c = char(std::toupper((unsigned char)c));
        return s;
    };
    std::string text = upper(reply), key = upper(word);
    for (std::size_t at = text.find(key, 1); at != std::string::npos; at = text.find(key, at + 1)) {
        char before = text[at - 1];
        if (before != ' ' && before != '-' && before != '=') continue;
        std::size_t after = at + key.size();
        if (after < text.size() && (text[after] == ' ' || text[after] == '=')) return true;
        if (text.compare(after, 2, "\r\n") == 0) return true;
    }
    return false;
}

void CSmtp::sendCommand(const Command& c, const std::string& text) {
    bool secret = c.id >= kAuthPlain && c.id <= kAuthEnd;
    if (trace_ && !secret) trace_(text);
    channel_.sendAll(text, c.sendTimeout);
}

// A server may send two replies in one packet (pipelining, or a greeting and more):
// what one read brings beyond the reply is kept for the next one.
void CSmtp::readReply(const Command& c) {
    std::string reply = std::move(unread_);
    unread_.clear();
    ReplyScan scan;
    while ((scan = ScanReply(reply)).code == kIncompleteReply) {
        if (reply.size() > kReplyCapacity) throw ECSmtp(408);
        channel_.receiveSome(reply, c.receiveTimeout);
    }
    if (scan.code != kMalformedReply) {
        if (scan.length > kReplyCapacity) throw ECSmtp(408);
        unread_ = reply.substr(scan.length);
        reply.resize(scan.length);
    }
    receiveBuffer_ = reply;
    if (trace_) trace_(reply);
    if (scan.code == kMalformedReply) throw ECSmtp(407);
    if (scan.code != c.expected) throw ECSmtp(c.error);
}

// Clear text that came before the handshake was not protected by it: anyone on
// the way could have put it there, so it is never read as the server's.
void CSmtp::openTls() {
    unread_.clear();
    channel_.startTls(server_, kConnectTimeout);
}

bool CSmtp::ConnectServer(const std::string& server, unsigned short port) {
    DeadlineScope deadline(channel_, timeLimitSeconds_);
    server_ = server;
    port_ = port;
    try {
        unsigned short usePort = port;
        if (usePort == 0) {
            servent* service = ::getservbyname("mail", "tcp");
            usePort = service ? ntohs(std::uint16_t(service->s_port)) : 25;
        }
        receiveBuffer_.clear();
        unread_.clear();
        channel_.connect(server, usePort, kConnectTimeout);
        if (security_ == kSmtpStartTls || security_ == kSmtpTls) channel_.prepareTls(trustAnchor_);
        if (security_ == kSmtpTls) openTls();
        readReply(Cmd(kGreeting));

        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0) throw ECSmtp(107);
        localHost_ = host;
        std::string ehlo = "EHLO " + (localHost_.empty() ? std::string("domain") : localHost_) + "\r\n";
        sendAndRead(Cmd(kEhlo), ehlo);
        greeted_ = true;

        if (security_ == kSmtpStartTls) {
            if (!HasEhloKeyword(receiveBuffer_, "STARTTLS")) throw ECSmtp(416);
            sendAndRead(Cmd(kStartTls), "STARTTLS\r\n");
            openTls();
            sendAndRead(Cmd(kEhlo), ehlo);
        }
        authenticate(receiveBuffer_);
    } catch (const ECSmtp&) {
        if (StartsWith(receiveBuffer_, "530")) greeted_ = false;
        closeQuietly();
        throw;
    }
    return true;
}

void CSmtp::authenticate(const std::string& ehloReply) {
    if (!HasEhloKeyword(ehloReply, "AUTH")) return;
    if (login_.empty()) throw ECSmtp(204);
    if (password_.empty()) throw ECSmtp(205);
    if (HasEhloKeyword(ehloReply, "LOGIN")) {
        sendAndRead(Cmd(kAuthLogin), "AUTH LOGIN\r\n");
        sendAndRead(Cmd(kLoginLine), vz::base64Encode(login_) + "\r\n");
        sendAndRead(Cmd(kAuthEnd), vz::base64Encode(password_) + "\r\n");
    } else if (HasEhloKeyword(ehloReply, "PLAIN")) {
        std::string message = std::string(1, '\0') + login_ + std::string(1, '\0') + password_;
        sendAndRead(Cmd(kAuthPlain), "AUTH PLAIN " + vz::base64Encode(message) + "\r\n");
    } else if (HasEhloKeyword(ehloReply, "CRAM-MD5")) {
        sendAndRead(Cmd(kAuthCram), "AUTH CRAM-MD5\r\n");
        std::string challenge = vz::base64DecodeLeading(receiveBuffer_.size() > 4 ? receiveBuffer_.substr(4) : "");
        auto mac = HmacMd5(password_, challenge);
        sendAndRead(Cmd(kAuthEnd), vz::base64Encode(login_ + " " + HexLower(mac.data(), mac.size())) + "\r\n");
    } else if (HasEhloKeyword(ehloReply, "DIGEST-MD5")) {
        digestMd5();
    } else {
        throw ECSmtp(417);
    }
}

void CSmtp::digestMd5() {
    sendAndRead(Cmd(kAuthDigest), "AUTH DIGEST-MD5\r\n");
    std::string challenge = vz::base64DecodeLeading(receiveBuffer_.size() > 4 ? receiveBuffer_.substr(4) : "");
    auto quoted = [&](const char* key, bool required, std::string& value) {
        std::size_t at = challenge.find(key);
        if (at == std::string::npos) {
            if (required) throw ECSmtp(207);
            return;
        }
        std::size_t from = at + std::string_view(key).size() + 2;  // past `key="`
        std::size_t end = from <= challenge.size() ? challenge.find('"', from) : std::string::npos;
        if (end == std::string::npos) throw ECSmtp(207);
        value = challenge.substr(from, end - from);
    };
    std::string nonce, realm;
    quoted("nonce", true, nonce);
    quoted("realm", false, realm);
    char cnonce[32];
    std::snprintf(cnonce, sizeof cnonce, "%lx", static_cast<unsigned long>(std::time(nullptr)));
    char nc[16];
    std::snprintf(nc, sizeof nc, "%08d", 1);
    const std::string qop = "auth";
    std::string peer = channel_.peerAddress();
    if (peer.empty()) throw ECSmtp(208);
    std::string uri = "smtp/" + peer;

    auto inner = Md5Raw(login_ + ":" + realm + ":" + password_);
    std::string a1(reinterpret_cast<const char*>(inner.data()), inner.size());
    a1 += ":" + nonce + ":" + cnonce;
    std::string ha1 = Md5Hex(a1);
    std::string ha2 = Md5Hex("AUTHENTICATE:" + uri);
    std::string response = Md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);

    std::string answer = "charset=utf-8,username=\"" + login_ + "\"";
    if (!realm.empty()) answer += ",realm=\"" + realm + "\"";
    answer += ",nonce=\"" + nonce + "\"";
    answer += std::string(",nc=") + nc;
    answer += std::string(",cnonce=\"") + cnonce + "\"";
    answer += ",digest-uri=\"" + uri + "\"";
    answer += ",response=" + response;
    answer += ",qop=" + qop;
    sendAndRead(Cmd(kDigestResponse), vz::base64Encode(answer) + "\r\n");
    sendAndRead(Cmd(kAuthEnd), "\r\n");
}

std::string CSmtp::buildHeader() const {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (now == std::time_t(-1) || !localtime_r(&now, &tm)) throw ECSmtp(409);
    if (recipients_.empty()) throw ECSmtp(203);
    char date[80];
    std::snprintf(date, sizeof date, "Date: %d %s %d %d:%d:%d\r\n", tm.tm_mday, kMonths[tm.tm_mon],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string h = date;
    if (senderMail_.empty()) throw ECSmtp(201);
    h += "From: " + HeaderValue(senderName_) + " <" + senderMail_ + ">\r\n";
    if (!mailer_.empty()) h += "X-Mailer: " + HeaderValue(mailer_) + "\r\n";
    if (priority_ == 2) h += "X-Priority: 2 (High)\r\n";
    else if (priority_ == 4) h += "X-Priority: 4 (Low)\r\n";
    else h += "X-Priority: 3 (Normal)\r\n";
    h += "To: ";
    for (std::size_t i = 0; i < recipients_.size(); ++i) {
        if (i) h += ",";
        h += HeaderValue(recipients_[i].first) + "<" + recipients_[i].second + ">";
    }
    h += "\r\n";
    h += subject_.empty() ? std::string("Subject:  ") : "Subject: " + HeaderValue(subject_);
    h += "\r\n";
    h += "MIME-Version: 1.0\r\n";
    // The texts are GBK bytes: say so, or readers decode them as ASCII.
    if (!attachments_.empty()) {
        h += std::string("Content-Type: multipart/mixed; boundary=\"") + kBoundary + "\"\r\n";
        h += "\r\n";
        h += std::string("--") + kBoundary + "\r\n";
        h += "Content-type: text/plain; charset=GBK\r\n";
    } else {
        h += "Content-type: text/plain; charset=\"GBK\"\r\n";
    }
    h += "Content-Transfer-Encoding: 8bit\r\n";
    h += "\r\n";
    return h;
}

// Every attachment is checked before the transaction starts: a failure inside
// DATA would leave the server waiting for the end of the message.
void CSmtp::checkAttachments() const {
    std::uint64_t total = 0;
    for (const auto& path : attachments_) {
        std::ifstream in(path, std::ios::binary);
        struct stat st{};
        if (!in || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) throw ECSmtp(404);
        total += std::uint64_t(st.st_size);
        if (total / 1024 > kMaxAttachmentKiB) throw ECSmtp(405);
    }
}

void CSmtp::sendAttachment(const std::string& path) {
    std::string name = AttachmentName(path);
    std::string part = std::string("--") + kBoundary + "\r\n";
    part += "Content-Type: application/x-msdownload; name=\"" + name + "\"\r\n";
    part += "Content-Transfer-Encoding: base64\r\n";
    part += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
    part += "\r\n";
    sendCommand(Cmd(kDataBlock), part);

    std::ifstream in(path, std::ios::binary);
    if (!in) throw ECSmtp(404);
    in.seekg(0, std::ios::end);
    std::uint64_t size = std::uint64_t(in.tellg());
    in.seekg(0);
    std::string block;
    std::size_t collected = 0;
    char piece[kAttachmentPiece];
    // size / 54 + 1 pieces: a size that is a multiple of 54 ends with an empty line.
    for (std::uint64_t i = 0, pieces = size / kAttachmentPiece + 1; i < pieces; ++i) {
        in.read(piece, kAttachmentPiece);
        std::size_t got = std::size_t(in.gcount());
        block += vz::base64Encode(std::string_view(piece, got)) + "\r\n";
        collected += got + 2;
        if (collected > kSendChunk) {
            sendCommand(Cmd(kDataBlock), block);
            block.clear();
            collected = 0;
        }
    }
    if (!block.empty()) sendCommand(Cmd(kDataBlock), block);
}

void CSmtp::SendMail() {
    checkAttachments();
    DeadlineScope deadline(channel_, timeLimitSeconds_);
    try {
        if (!channel_.connected()) ConnectServer(server_, port_);
        if (senderMail_.empty() || !IsSafeAddress(senderMail_)) throw ECSmtp(201);
        sendAndRead(Cmd(kMailFrom), "MAIL FROM:<" + senderMail_ + ">\r\n");
        if (recipients_.empty()) throw ECSmtp(203);
        for (const auto& r : recipients_) sendAndRead(Cmd(kRcptTo), "RCPT TO:<" + r.second + ">\r\n");
        sendAndRead(Cmd(kData), "DATA\r\n");
        inData_ = true;
        sendCommand(Cmd(kDataBlock), buildHeader());
        if (lines_.empty()) sendCommand(Cmd(kDataBlock), " \r\n");
        for (const auto& line : lines_) sendCommand(Cmd(kDataBlock), BodyLines(line));
        for (const auto& path : attachments_) sendAttachment(path);
        if (!attachments_.empty()) sendCommand(Cmd(kDataBlock), std::string("\r\n--") + kBoundary + "--\r\n");
        sendCommand(Cmd(kDataEnd), "\r\n.\r\n");
        inData_ = false;
        readReply(Cmd(kDataEnd));
    } catch (const ECSmtp&) {
        closeQuietly();
        throw;
    }
}

void CSmtp::CloseConnection() {
    DeadlineScope deadline(channel_, timeLimitSeconds_);
    bool quit = greeted_ && !inData_ && channel_.connected();
    greeted_ = false;
    inData_ = false;
    if (quit) {
        try {
            sendAndRead(Cmd(kQuit), "QUIT\r\n");
        } catch (...) {
            channel_.close();
            throw;
        }
    }
    channel_.close();
}

// After a failure the server may be gone or stuck: QUIT goes out without
// waiting for its reply, and nothing here throws.
void CSmtp::closeQuietly() {
    if (greeted_ && !inData_ && channel_.connected()) {
        try {
            sendCommand(Cmd(kQuit), "QUIT\r\n");
        } catch (...) {
        }
    }
    greeted_ = false;
    inData_ = false;
    channel_.close();
}
