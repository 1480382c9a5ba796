#include "net/http/download.h"

#include "net/http/http_socket.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vz::http {

namespace {

std::string EncodePath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

// A Content-Length is digits only; anything else, or more than fits, is refused.
bool ParseLength(const char* text, long long& length) {
    if (!*text) return false;
    long long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        if (value > (1LL << 50)) return false;
        value = value * 10 + (*p - '0');
    }
    length = value;
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= std::size_t(w);
    }
    return true;
}

}  // namespace

bool SplitUrl(const std::string& url, UrlParts& parts) {
    parts = UrlParts{};
    std::string rest = url;
    auto scheme = rest.find("://");
    if (scheme != std::string::npos) {
        parts.scheme = rest.substr(0, scheme);
        for (char& c : parts.scheme) c = char(std::tolower((unsigned char)c));
        rest = rest.substr(scheme + 3);
    } else {
        parts.scheme = "http";
    }
    if (parts.scheme == "https") parts.port = 443;
    auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    parts.path = slash == std::string::npos ? "/" : EncodePath(rest.substr(slash));
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    if (auto colon = authority.rfind(':'); colon != std::string::npos) {
        std::string port = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
        char* end = nullptr;
        long value = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end || value <= 0 || value > 65535) return false;
        parts.port = int(value);
    }
    parts.host = authority;
    return !parts.host.empty();
}

DownloadResult DownloadToFile(const std::string& url, const std::string& localPath, std::atomic<int>& percentage,
                              const std::atomic<bool>& cancel, int receiveTimeoutMs, int deadlineMs) {
    DownloadResult result;
    percentage = 0;
    UrlParts parts;
    CHttpSocket http;
    http.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs));
    http.SetCancelFlag(&cancel);
    long requestLength = 0;
    if (SplitUrl(url, parts)) {
        http.FormatRequestHeader(parts.host.c_str(), parts.path.c_str(), requestLength);
        // The time-outs are set before anything is read, so a silent server
        // cannot hold the header read.
        if (requestLength > 0 && http.Socket() && http.SetTimeout(receiveTimeoutMs, 1) &&
            http.Connect(parts.host.c_str(), parts.port) && http.SetTimeout(receiveTimeoutMs, 0))
            http.SendRequest();
    }

    if (cancel) {
        result.message = "取消下载!";
        return result;
    }
    char lengthText[30] = {};
    bool haveLength = http.GetField("Content-Length", lengthText, sizeof lengthText) >= 0;
    long long length = 0;
    if (http.GetServerState() != 200) {
        result.message = "服务器文件可能已丢失.";
        return result;
    }
    if (!http.ResponseHeaderComplete() || !haveLength || !ParseLength(lengthText, length) || length <= 9) {
        result.message = "服务器文件错误.";
        return result;
    }

    std::string partial = localPath + ".part";
    int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.message = "写本地文件失败!";
        return result;
    }
    long long received = 0;
    std::vector<char> piece(1024);
    while (received < length) {
        if (cancel) {
            result.message = "取消下载!";
            break;
        }
        int want = int(std::min<long long>(1024, length - received));
        int n = http.Receive(piece.data(), want);
        if (n < 0 && cancel) {
            result.message = "取消下载!";
            break;
        }
        if (n < 0) {
            result.message = "接收数据超时.";
            break;
        }
        if (n == 0) {
            result.message = "服务器已经关闭连接.";
            break;
        }
        if (!WriteAll(fd, piece.data(), std::size_t(n))) {
            result.message = "写本地文件失败!";
            break;
        }
        received += n;
        percentage = int(received * 100 / length);
    }
    bool closed = ::close(fd) == 0;
    if (result.message.empty()) {
        percentage = 100;
        if (!closed || std::rename(partial.c_str(), localPath.c_str()) != 0) result.message = "写本地文件失败!";
    }
    if (!result.message.empty()) {
        std::remove(partial.c_str());
        return result;
    }
    result.success = true;
    return result;
}

DownloadJob::~DownloadJob() {
    cancel_ = true;
    wait();
}

void DownloadJob::wait() {
    if (thread_.joinable()) thread_.join();
}

void DownloadJob::start(const std::string& url, const std::string& localPath, int receiveTimeoutMs,
                        int deadlineMs) {
    wait();
    cancel_ = false;
    percentage_ = 0;
    result_ = {};
    running_ = true;
    thread_ = std::thread([this, url, localPath, receiveTimeoutMs, deadlineMs] {
        result_ = DownloadToFile(url, localPath, percentage_, cancel_, receiveTimeoutMs, deadlineMs);
        running_ = false;
    });
}

}  // namespace vz::http
