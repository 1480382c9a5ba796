#include "net/http/http_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string_view>

namespace {

std::mutex g_reporterLock;
std::function<void(const std::string&)> g_reporter;

constexpr int kConnectTimeoutMs = 30000;
// Past the 1024 bytes kept, the rest of an over-long header is read and dropped
// so that the body starts where it should; beyond this the reply is refused.
constexpr int kMaxHeaderBytes = 65536;

// How often a wait looks at the cancel flag.
constexpr auto kCancelCheck = std::chrono::milliseconds(100);

bool HasLineBreak(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

// RFC 9112: "HTTP/" DIGIT "." DIGIT SP 3DIGIT, then SP and a reason phrase of
// visible characters, blanks and octets past ASCII. A line without the reason's
// SP ends right after the code; many servers send it so and the reason carries nothing.
int ParseStatusLine(std::string_view header) {
    std::string_view line = header.substr(0, header.find("\r\n"));
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.size() < 12 || line.substr(0, 5) != "HTTP/" || !digit(line[5]) || line[6] != '.' || !digit(line[7]) ||
        line[8] != ' ' || !digit(line[9]) || !digit(line[10]) || !digit(line[11]))
        return -1;
    if (line.size() > 12) {
        if (line[12] != ' ') return -1;
        for (char c : line.substr(13))
            if (((unsigned char)c < 0x20 && c != '\t') || c == '\x7f') return -1;
    }
    return (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

}  // namespace

int CHttpSocket::waitFor(short events, int timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    auto end = timeoutMs > 0 ? now + std::chrono::milliseconds(timeoutMs) : Clock::time_point::max();
    end = std::min(end, deadline_);
    for (;;) {
        if (cancel_ && *cancel_) return -1;
        const auto left = end - Clock::now();
        if (left <= Clock::duration::zero()) return 1;
        const auto slice = std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(left, kCancelCheck));
        pollfd p{socket_, events, 0};
        int rc = ::poll(&p, 1, int(slice.count()));
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return -1;
        if (rc > 0) return 0;
    }
}

CHttpSocket::CHttpSocket() = default;

CHttpSocket::CHttpSocket(const CHttpSocket& other) { *this = other; }

CHttpSocket& CHttpSocket::operator=(const CHttpSocket& other) {
    if (this == &other) return *this;
    std::memcpy(request_, other.request_, sizeof request_);
    std::memcpy(header_, other.header_, sizeof header_);
    port_ = other.port_;
    std::memcpy(address_, other.address_, sizeof address_);
    requestLength_ = other.requestLength_;
    return *this;
}

CHttpSocket::~CHttpSocket() {
    if (socket_ >= 0) ::close(socket_);
}

void CHttpSocket::SetErrorReporter(std::function<void(const std::string&)> reporter) {
    std::lock_guard lock(g_reporterLock);
    g_reporter = std::move(reporter);
}

void CHttpSocket::report(const char* text) const {
    std::lock_guard lock(g_reporterLock);
    if (g_reporter) g_reporter(text);
    else std::cerr << "错误: " << text << std::endl;
}

int CHttpSocket::Socket() {
    if (socket_ >= 0) ::close(socket_);
    connected_ = false;
    protoent* tcp = ::getprotobyname("tcp");
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, tcp ? tcp->p_proto : 0);
    if (socket_ < 0) {
        report("socket()函数执行失败!");
        return 0;
    }
    return 1;
}

int CHttpSocket::Connect(const char* host, int port) {
    if (!host) return 0;
    if (connected_ || socket_ < 0) {
        if (!Socket()) return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
        report("gethostbyname()函数执行失败!");
        return 0;
    }
    sockaddr_in addr = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    port_ = port;
    const auto* b = reinterpret_cast<const unsigned char*>(&addr.sin_addr);
    std::snprintf(address_, sizeof address_, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);

    // A bounded connect: non-blocking, then the socket's own error decides.
    int flags = ::fcntl(socket_, F_GETFL);
    ::fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
    bool ok = ::connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok && errno == EINPROGRESS && waitFor(POLLOUT, sendTimeoutMs_ > 0 ? sendTimeoutMs_ : kConnectTimeoutMs) == 0) {
        int error = 0;
        socklen_t len = sizeof error;
        ok = ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    ::fcntl(socket_, F_SETFL, flags);
    if (!ok) {
        report("connect()函数执行失败!");
        return 0;
    }
    connected_ = true;
    headerReceived_ = false;
    headerLength_ = 0;
    readPosition_ = 0;
    headerComplete_ = false;
    return 1;
}

const char* CHttpSocket::FormatRequestHeader(const char* host, const char* path, long& length, const char* cookie,
                                             const char* referer, long from, long to, int /*serverType*/) {
    std::memset(request_, 0, sizeof request_);
    requestLength_ = 0;
    length = 0;
    // A line break in any of these would add header lines of the caller's choosing.
    if (!host || !path || HasLineBreak(host) || HasLineBreak(path) || HasLineBreak(cookie) || HasLineBreak(referer))
        return request_;
    std::string text = std::string("GET ") + path + " HTTP/1.1\r\n";
    text += std::string("Host:") + host + "\r\n";
    if (referer) text += std::string("Referer:") + referer + "\r\n";
    text += "Accept:*/*\r\n";
    text += "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n";
    text += "Connection:Keep-Alive\r\n";
    if (cookie) text += std::string("Set Cookie:0") + cookie + "\r\n";
    if (from > 0) {
        text += "Range: bytes=" + std::to_string(from) + "-";
        if (from < to) text += std::to_string(to);
        text += "\r\n";
    }
    text += "\r\n";
    // A request cut at the buffer's end would be malformed: refuse it instead.
    if (text.size() >= sizeof request_) return request_;
    std::memcpy(request_, text.data(), text.size());
    requestLength_ = long(text.size());
    length = requestLength_;
    return request_;
}

int CHttpSocket::GetRequestHeader(char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    int n = std::min<int>(size, int(requestLength_));
    std::memcpy(buffer, request_, std::size_t(n));
    return n;
}

int CHttpSocket::SendRequest(const char* data, long length) {
    if (!connected_) return 0;
    if (!data) data = request_;
    if (length == 0) length = long(std::strlen(data));
    long sent = 0;
    while (sent < length) {
        ssize_t n = ::send(socket_, data + sent, std::size_t(length - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            report("send()函数执行失败!");
            return 0;
        }
        sent += n;
    }
    if (length == 0) {
        report("send()函数执行失败!");
        return 0;
    }
    readResponseHeader();
    return 1;
}

void CHttpSocket::readResponseHeader() {
    if (headerReceived_) return;
    headerReceived_ = true;
    std::memset(header_, 0, sizeof header_);
    headerLength_ = 0;
    headerComplete_ = false;
    // The last four bytes seen, to find the end even past the kept part.
    char tail[4] = {};
    for (int total = 0; total < kMaxHeaderBytes;) {
        char c;
        ssize_t n = ::recv(socket_, &c, 1, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(POLLIN, receiveTimeoutMs_) != 0) return;  // the header stays incomplete
            continue;
        }
        if (n <= 0) return;  // error or closed: the header is incomplete
        if (headerLength_ < kBufferSize - 1) header_[headerLength_++] = c;
        std::memmove(tail, tail + 1, 3);
        tail[3] = c;
        if (std::memcmp(tail, "\r\n\r\n", 4) == 0) {
            headerComplete_ = total < kBufferSize - 1;
            return;
        }
        ++total;
    }
}

int CHttpSocket::SetTimeout(int milliseconds, int kind) {
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    int option = kind == 0 ? SO_RCVTIMEO : SO_SNDTIMEO;
    if (socket_ < 0 || ::setsockopt(socket_, SOL_SOCKET, option, &tv, sizeof tv) != 0) {
        report("setsockopt()函数执行失败!");
        return 0;
    }
    (kind == 0 ? receiveTimeoutMs_ : sendTimeoutMs_) = milliseconds;
    return 1;
}

const char* CHttpSocket::GetResponseHeader(int& length) {
    if (connected_) readResponseHeader();
    length = headerLength_;
    return header_;
}

int CHttpSocket::GetResponseLine(char* buffer, int size) {
    if (readPosition_ >= headerLength_ || !buffer || size <= 0) {
        readPosition_ = 0;
        return -1;
    }
    int start = readPosition_;
    int end = start;
    while (end < headerLength_ && header_[end] != '\n') ++end;
    if (end < headerLength_) ++end;  // keep the LF
    int n = std::min(end - start, size);
    std::memcpy(buffer, header_ + start, std::size_t(n));
    if (n < size) buffer[n] = '\0';
    readPosition_ = start + n;
    return n;
}

int CHttpSocket::GetField(const char* name, char* buffer, int size) {
    if (!headerReceived_ || headerLength_ == 0 || !name || !buffer || size <= 0) return -1;
    std::string_view header(header_, std::size_t(headerLength_));
    std::size_t nameLength = std::strlen(name);
    // Field names start a line (never the status line) and end at the colon.
    for (std::size_t line = header.find('\n'); line != std::string_view::npos; line = header.find('\n', line + 1)) {
        std::size_t at = line + 1;
        if (at + nameLength >= header.size() || header[at + nameLength] != ':') continue;
        bool same = true;
        for (std::size_t i = 0; i < nameLength && same; ++i)
            same = std::tolower((unsigned char)header[at + i]) == std::tolower((unsigned char)name[i]);
        if (!same) continue;
        std::size_t value = at + nameLength + 1;
        while (value < header.size() && (header[value] == ' ' || header[value] == '\t')) ++value;
        std::size_t end = header.find("\r\n", value);
        if (end == std::string_view::npos) end = header.size();
        while (end > value && (header[end - 1] == ' ' || header[end - 1] == '\t')) --end;
        std::size_t n = std::min<std::size_t>(end - value, std::size_t(size - 1));
        std::memcpy(buffer, header.data() + value, n);
        buffer[n] = '\0';
        return int(n);
    }
    return -1;
}

int CHttpSocket::GetServerState() {
    if (!headerReceived_ || headerLength_ == 0) return -1;
    return ParseStatusLine(std::string_view(header_, std::size_t(headerLength_)));
}

int CHttpSocket::Receive(char* buffer, int size) {
    if (!connected_) return 0;
    if (!buffer || size <= 0) return -1;
    for (;;) {
        ssize_t n = ::recv(socket_, buffer, std::size_t(size), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(POLLIN, receiveTimeoutMs_) == 0) continue;
        if (n <= 0) {
            CloseSocket();
            return n == 0 ? 0 : -1;
        }
        return int(n);
    }
}

int CHttpSocket::CloseSocket() {
    connected_ = false;
    if (socket_ < 0) return 1;
    int rc = ::close(socket_);
    socket_ = -1;
    if (rc != 0) {
        report("closesocket()函数执行失败!");
        return 0;
    }
    return 1;
}
