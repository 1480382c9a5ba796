#include "net/mail/mail_channel.h"

#include "net/mail/smtp_error.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vz::mail {

namespace {

// Waits for the event until the deadline, restarting after signals with the
// time that is left. 0 ready, 1 time-out, -1 failure.
int PollFor(int fd, short events, std::chrono::steady_clock::time_point deadline, short* revents = nullptr) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return 1;
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, int(left.count()));
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return -1;
        if (rc == 0) return 1;
        if (revents) *revents = p.revents;
        return 0;
    }
}

// OpenSSL writes to the socket without MSG_NOSIGNAL: while it runs, SIGPIPE is
// blocked in this thread and one raised meanwhile is taken back, so a peer that
// went away gives an error instead of ending the program.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &old_);
    }
    ~SigpipeGuard() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            timespec zero{0, 0};
            while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t old_;
    bool wasPending_ = false;
};

bool IsIpv4(const std::string& host) {
    in_addr a{};
    return ::inet_pton(AF_INET, host.c_str(), &a) == 1;
}

}  // namespace

MailChannel::~MailChannel() {
    close();
    if (ctx_) SSL_CTX_free(ctx_);
}

void MailChannel::connect(const std::string& host, unsigned short port, int timeoutSeconds) {
    close();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw ECSmtp(106);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
            ::close(fd);
            throw ECSmtp(105);
        }
        addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(fd);
        throw ECSmtp(108);
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            throw ECSmtp(104);
        }
        int rc = PollFor(fd, POLLOUT, until(timeoutSeconds));
        if (rc != 0) {
            ::close(fd);
            throw ECSmtp(rc == 1 ? 403 : 109);
        }
        // Writable also means "failed": the socket's own error tells which.
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
            ::close(fd);
            throw ECSmtp(104);
        }
    }
    fd_ = fd;
}

void MailChannel::prepareTls(const std::string& extraAnchorFile) {
    if (ctx_) return;
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) throw ECSmtp(414);
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    bool anchors = SSL_CTX_set_default_verify_paths(ctx_) == 1;
    if (!extraAnchorFile.empty())
        anchors = SSL_CTX_load_verify_locations(ctx_, extraAnchorFile.c_str(), nullptr) == 1;
    if (!anchors) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
        throw ECSmtp(414);
    }
}

void MailChannel::startTls(const std::string& host, int timeoutSeconds) {
    if (!ctx_ || fd_ < 0) throw ECSmtp(414);
    ssl_ = SSL_new(ctx_);
    if (!ssl_) throw ECSmtp(414);
    SSL_set_mode(ssl_, SSL_MODE_AUTO_RETRY);
    bool named;
    if (IsIpv4(host)) {
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str()) == 1;
    } else {
        named = SSL_set1_host(ssl_, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1;
    }
    if (!named || SSL_set_fd(ssl_, fd_) != 1) throw ECSmtp(414);
    auto end = until(timeoutSeconds);
    SigpipeGuard guard;
    for (;;) {
        int rc = SSL_connect(ssl_);
        if (rc == 1) break;
        int err = SSL_get_error(ssl_, rc);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            throw ECSmtp(414);
        }
        wait(err == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, end);
    }
}

std::chrono::steady_clock::time_point MailChannel::until(int timeoutSeconds) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    return deadline_ && *deadline_ < end ? *deadline_ : end;
}

void MailChannel::wait(Wait what, int timeoutSeconds) { wait(what, until(timeoutSeconds)); }

void MailChannel::wait(Wait what, std::chrono::steady_clock::time_point end) {
    int rc = PollFor(fd_, what == Wait::Read ? POLLIN : POLLOUT, end);
    if (rc == 1) throw ECSmtp(402);
    if (rc < 0) throw ECSmtp(109);
}

void MailChannel::sendAll(const std::string& data, int timeoutSeconds) {
    if (data.empty()) throw ECSmtp(411);
    SigpipeGuard guard;
    std::size_t at = 0;
    while (at < data.size()) {
        if (ssl_) {
            std::size_t written = 0;
            int rc = SSL_write_ex(ssl_, data.data() + at, data.size() - at, &written);
            if (rc == 1) {
                at += written;
                continue;
            }
            int err = SSL_get_error(ssl_, rc);
            if (err == SSL_ERROR_WANT_READ) wait(Wait::Read, timeoutSeconds);
            else if (err == SSL_ERROR_WANT_WRITE) wait(Wait::Write, timeoutSeconds);
            else {
                ERR_clear_error();
                throw ECSmtp(414);
            }
            continue;
        }
        wait(Wait::Write, timeoutSeconds);
        ssize_t n = ::send(fd_, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) throw ECSmtp(102);
        at += std::size_t(n);
    }
}

void MailChannel::receiveSome(std::string& into, int timeoutSeconds) {
    char buf[10240];
    SigpipeGuard guard;
    if (ssl_) {
        for (;;) {
            std::size_t got = 0;
            int rc = SSL_read_ex(ssl_, buf, 1024, &got);
            if (rc == 1) {
                into.append(buf, got);
                if (SSL_pending(ssl_) > 0) continue;
                return;
            }
            int err = SSL_get_error(ssl_, rc);
            if (err == SSL_ERROR_WANT_READ) wait(Wait::Read, timeoutSeconds);
            else if (err == SSL_ERROR_WANT_WRITE) wait(Wait::Write, timeoutSeconds);
            else if (err == SSL_ERROR_ZERO_RETURN) throw ECSmtp(400);
            else {
                ERR_clear_error();
                throw ECSmtp(err == SSL_ERROR_SYSCALL ? 400 : 414);
            }
        }
    }
    for (;;) {
        wait(Wait::Read, timeoutSeconds);
        ssize_t n = ::recv(fd_, buf, sizeof buf - 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n < 0) throw ECSmtp(103);
        if (n == 0) throw ECSmtp(400);
        into.append(buf, std::size_t(n));
        return;
    }
}

std::string MailChannel::peerAddress() const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return text;
}

void MailChannel::close() {
    if (ssl_) {
        SigpipeGuard guard;
        if (SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace vz::mail
