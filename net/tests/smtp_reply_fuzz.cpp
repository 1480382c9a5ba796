// Fuzz target for the mail client's reading of server replies: the input is everything a
// server says in one session (greeting, EHLO keywords, login challenges, the replies to
// the mail), each sent over a loopback connection in answer to the client's next command
// while it sends one mail.
#include "net/mail/smtp.h"

#include "net/tests/fuzz_listener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Reads what the client sends up to the end of a command line, or of the mail text
// after DATA; a client that says nothing more for a moment gets the next reply anyway
// (it may wait for one where the server thought it would send). False when it hung up.
bool readCommand(int fd, bool mailText, std::string& last) {
    const std::string end = mailText ? "\r\n.\r\n" : "\r\n";
    std::string got;
    char c;
    while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n != 1) return false;
        got.push_back(c);
    }
    last = got;
    return true;
}

// Answers each command with the next reply of the input (replies are separated by NUL
// bytes), then listens until the client hangs up.
void serve(int listening, std::string_view replies) {
    const int fd = vz::nettest::acceptConnection(listening, timeval{0, 5000});
    if (fd < 0) return;
    std::string command;
    std::string_view reply;
    bool more = true;
    for (bool first = true; more && !replies.empty(); first = false) {
        const bool mailText = command == "DATA\r\n" && reply.substr(0, 3) == "354";
        if (!first && !readCommand(fd, mailText, command)) break;
        std::size_t cut;
        do {  // an empty reply would only make the client wait
            cut = std::min(replies.find('\0'), replies.size());
            reply = replies.substr(0, cut);
            replies.remove_prefix(std::min(cut + 1, replies.size()));
        } while (reply.empty() && !replies.empty());
        more = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == ssize_t(reply.size());
    }
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    for (ssize_t n = 1; n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));)
        n = ::recv(fd, sink, sizeof sink, 0);
    vz::nettest::resetConnection(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vz::nettest::FuzzListener listener;
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* word : {"AUTH", "LOGIN", "PLAIN", "CRAM-MD5", "DIGEST-MD5", "STARTTLS"})
        (void)CSmtp::HasEhloKeyword(text, word);

    std::thread server(serve, listener.fd, std::string_view(text));
    {
        CSmtp smtp;
        smtp.SetServer("127.0.0.1", listener.port);
        smtp.SetLogin("operator");
        smtp.SetPassword("secret");
        smtp.SetSenderMail("scanner@example.com");
        smtp.AddRecipient("office@example.com", "Office");
        smtp.SetSubject("record");
        smtp.AddMessageLine("one line");
        try {
            smtp.SendMail();
            smtp.CloseConnection();
        } catch (const ECSmtp&) {
        }
        if (smtp.LastReply().size() > 20000) std::abort();
    }
    server.join();
    return 0;
}
