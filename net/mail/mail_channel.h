// The byte stream under the mail client: a non-blocking TCP socket with time-outs,
// optionally protected by TLS that checks the server's certificate and name.
#pragma once

#include <chrono>
#include <optional>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace vz::mail {

class MailChannel {
public:
    MailChannel() = default;
    ~MailChannel();
    MailChannel(const MailChannel&) = delete;
    MailChannel& operator=(const MailChannel&) = delete;

    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    // Every wait also ends at the deadline (a time-out), however often the peer
    // sends a byte; none means only the time-outs given to each call apply.
    void setDeadline(Deadline deadline) { deadline_ = deadline; }
    const Deadline& deadline() const { return deadline_; }

    // All failures throw ECSmtp with the ids of the mail client.
    void connect(const std::string& host, unsigned short port, int timeoutSeconds);
    bool connected() const { return fd_ >= 0; }
    // Creates the client context: system trust store plus extraAnchorFile (PEM) when set.
    void prepareTls(const std::string& extraAnchorFile);
    // Handshake on the open socket, verifying the certificate chain and that it names host.
    void startTls(const std::string& host, int timeoutSeconds);
    bool secure() const { return ssl_ != nullptr; }

    void sendAll(const std::string& data, int timeoutSeconds);
    // Appends what one read returns (TLS: everything pending). Throws 400 on a closed stream.
    void receiveSome(std::string& into, int timeoutSeconds);
    // Dotted IPv4 address of the peer, or empty.
    std::string peerAddress() const;
    void close();

private:
    enum class Wait { Read, Write };
    // The end of a wait of timeoutSeconds, or the deadline when that comes first.
    std::chrono::steady_clock::time_point until(int timeoutSeconds) const;
    void wait(Wait what, int timeoutSeconds);
    void wait(Wait what, std::chrono::steady_clock::time_point end);

    int fd_ = -1;
    Deadline deadline_;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
};

}  // namespace vz::mail
