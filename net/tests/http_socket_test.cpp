#include "net/http/download.h"
#include "net/http/http_socket.h"
#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using vz::nettest::ClosedPort;
using vz::nettest::PeerProcess;
using vz::nettest::ReadFile;
using vz::nettest::TempFolder;

const std::string kPeer = NET_TEST_DIR "/http_peer.py";

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 3) % 251);
    return s;
}

struct HttpPeer {
    TempFolder spool;
    PeerProcess process{kPeer, {"--spool", spool.path()}};
    unsigned short port() const { return process.port(); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port()) + path; }
    std::string request(int n = 1) const { return ReadFile(spool.file(std::to_string(n) + ".req")); }
};

struct ReporterCapture {
    std::mutex lock;
    std::vector<std::string> texts;
    ReporterCapture() {
        CHttpSocket::SetErrorReporter([this](const std::string& t) {
            std::lock_guard g(lock);
            texts.push_back(t);
        });
    }
    ~ReporterCapture() { CHttpSocket::SetErrorReporter(nullptr); }
};

TEST(NetHttpSocket, RequestText) {
    const std::string fixed = "Accept:*/*\r\nUser-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
                              "Connection:Keep-Alive\r\n";
    struct Case {
        const char* cookie;
        const char* referer;
        long from, to;
        std::string expected;
    } const cases[] = {
        {nullptr, nullptr, 0, 0, "GET /a.zip HTTP/1.1\r\nHost:h.test\r\n" + fixed + "\r\n"},
        {nullptr, nullptr, 0, 500, "GET /a.zip HTTP/1.1\r\nHost:h.test\r\n" + fixed + "\r\n"},
        {nullptr, nullptr, 100, 0, "GET /a.zip HTTP/1.1\r\nHost:h.test\r\n" + fixed + "Range: bytes=100-\r\n\r\n"},
        {nullptr, nullptr, 100, 199, "GET /a.zip HTTP/1.1\r\nHost:h.test\r\n" + fixed + "Range: bytes=100-199\r\n\r\n"},
        {nullptr, nullptr, 200, 100, "GET /a.zip HTTP/1.1\r\nHost:h.test\r\n" + fixed + "Range: bytes=200-\r\n\r\n"},
        {"sid=1", "http://r.test/", 0, 0,
         "GET /a.zip HTTP/1.1\r\nHost:h.test\r\nReferer:http://r.test/\r\n" + fixed + "Set Cookie:0sid=1\r\n\r\n"},
    };
    for (const auto& c : cases) {
        CHttpSocket http;
        long length = -1;
        const char* text = http.FormatRequestHeader("h.test", "/a.zip", length, c.cookie, c.referer, c.from, c.to, 7);
        EXPECT_EQ(std::string(text), c.expected);
        EXPECT_EQ(length, long(c.expected.size()));
        char copy[8];
        EXPECT_EQ(http.GetRequestHeader(copy, sizeof copy), 8);
        EXPECT_EQ(std::string(copy, 8), "GET /a.z");
    }
}

TEST(NetHttpSocket, LineBreaksOrOverlongRequestGiveNoRequest) {
    struct Case {
        const char *host, *path, *cookie, *referer;
    } const cases[] = {
        {"h.test", "/a\r\nX-Evil: 1", nullptr, nullptr},
        {"h.test\nX: 1", "/a", nullptr, nullptr},
        {"h.test", "/a", "c\r\nX: 1", nullptr},
        {"h.test", "/a", nullptr, "r\nX: 1"},
        {nullptr, "/a", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        CHttpSocket http;
        long length = -1;
        EXPECT_STREQ(http.FormatRequestHeader(c.host, c.path, length, c.cookie, c.referer), "");
        EXPECT_EQ(length, 0);
    }
    CHttpSocket http;
    long length = -1;
    std::string path = "/" + std::string(1000, 'p');
    EXPECT_STREQ(http.FormatRequestHeader("h.test", path.c_str(), length), "");
    EXPECT_EQ(length, 0);
}

TEST(NetHttpSocket, RangeRequestResumesAtTheRightByte) {
    HttpPeer peer;
    const std::string whole = Pattern(5000);
    struct Case {
        long from, to;
        std::size_t start, count;
    } const cases[] = {{1234, 0, 1234, 3766}, {1000, 1999, 1000, 1000}, {0, 0, 0, 5000}};
    for (const auto& c : cases) {
        CHttpSocket http;
        long length = 0;
        http.FormatRequestHeader("127.0.0.1", "/file/5000", length, nullptr, nullptr, c.from, c.to);
        ASSERT_EQ(http.Socket(), 1);
        ASSERT_EQ(http.Connect("127.0.0.1", peer.port()), 1);
        ASSERT_EQ(http.SetTimeout(5000, 0), 1);
        ASSERT_EQ(http.SendRequest(), 1);
        EXPECT_EQ(http.GetServerState(), c.from > 0 ? 206 : 200);
        char value[32];
        ASSERT_GT(http.GetField("content-length", value, sizeof value), 0);
        EXPECT_EQ(std::stoul(value), c.count);
        std::string body;
        char buf[700];
        while (body.size() < c.count) {
            int n = http.Receive(buf, sizeof buf);
            ASSERT_GT(n, 0);
            body.append(buf, std::size_t(n));
        }
        EXPECT_TRUE(body == whole.substr(c.start, c.count)) << c.from;
        http.CloseSocket();
    }
}

TEST(NetHttpSocket, HeaderLinesAndFields) {
    HttpPeer peer;
    CHttpSocket http;
    long length = 0;
    http.FormatRequestHeader("127.0.0.1", "/lower/20", length);
    ASSERT_EQ(http.Socket(), 1);
    ASSERT_EQ(http.Connect("127.0.0.1", peer.port()), 1);
    ASSERT_EQ(http.SendRequest(), 1);
    int headerLength = 0;
    EXPECT_EQ(std::string(http.GetResponseHeader(headerLength)), "HTTP/1.1 200 OK\r\ncontent-length:20\r\n\r\n");
    EXPECT_EQ(headerLength, 38);
    char line[64];
    std::vector<std::string> lines;
    int n;
    while ((n = http.GetResponseLine(line, sizeof line)) >= 0) lines.emplace_back(line, std::size_t(n));
    EXPECT_EQ(lines, (std::vector<std::string>{"HTTP/1.1 200 OK\r\n", "content-length:20\r\n", "\r\n"}));
    EXPECT_EQ(http.GetResponseLine(line, sizeof line), 17) << "rewound after the end";
    char value[4];
    EXPECT_EQ(http.GetField("Content-Length", value, sizeof value), 2);
    EXPECT_STREQ(value, "20");
    EXPECT_EQ(http.GetField("Length", value, sizeof value), -1) << "only whole field names count";
    EXPECT_EQ(http.GetField("HTTP/1.1 200 OK", value, sizeof value), -1);
    CHttpSocket copy(http);
    EXPECT_FALSE(copy.Connected());
}

TEST(NetHttpSocket, FailuresAreReportedByName) {
    ReporterCapture capture;
    ClosedPort closed;
    CHttpSocket http;
    EXPECT_EQ(http.Connect(nullptr, 80), 0);
    ASSERT_EQ(http.Socket(), 1);
    EXPECT_EQ(http.Connect("127.0.0.1", closed.port()), 0);
    EXPECT_EQ(http.Connect("no-such-host.invalid", 80), 0);
    EXPECT_EQ(http.SendRequest(), 0) << "not connected";
    EXPECT_EQ(http.GetServerState(), -1);
    char buf[8];
    EXPECT_EQ(http.Receive(buf, sizeof buf), 0);
    EXPECT_EQ(capture.texts, (std::vector<std::string>{"connect()函数执行失败!", "gethostbyname()函数执行失败!"}));
}

TEST(NetDownload, EndsWithTheRightMessage) {
    HttpPeer peer;
    ClosedPort closed;
    ReporterCapture quiet;
    struct Case {
        std::string path;
        std::string message;  // empty: success
        std::size_t size;
    } const cases[] = {
        {"/file/20000", "", 20000},
        {"/lower/3000", "", 3000},
        {"/more/100", "", 100},  // only the announced bytes are kept
        {"/short", "服务器文件错误.", 0},
        {"/nolength", "服务器文件错误.", 0},
        {"/overflow", "服务器文件错误.", 0},
        {"/longheader", "服务器文件错误.", 0},
        {"/huge", "服务器已经关闭连接.", 0},
        {"/missing", "服务器文件可能已丢失.", 0},
        {"/silent", "服务器文件可能已丢失.", 0},
        {"/stall/4000", "接收数据超时.", 0},
    };
    TempFolder out;
    for (const auto& c : cases) {
        std::string local = out.file("got.bin");
        std::atomic<int> percentage{-5};
        std::atomic<bool> cancel{false};
        auto result = vz::http::DownloadToFile(peer.url(c.path), local, percentage, cancel, 1000);
        EXPECT_EQ(result.message, c.message) << c.path;
        EXPECT_EQ(result.success, c.message.empty()) << c.path;
        if (c.message.empty()) {
            EXPECT_EQ(percentage, 100);
            EXPECT_TRUE(ReadFile(local) == Pattern(c.size)) << c.path;
        } else {
            EXPECT_FALSE(std::filesystem::exists(local)) << c.path;
        }
        EXPECT_FALSE(std::filesystem::exists(local + ".part")) << c.path;
        std::filesystem::remove(local);
    }
    // The download asks for the whole file: no Range, Referer or cookie line.
    std::string request = peer.request(1);
    EXPECT_EQ(request.rfind("GET /file/20000 HTTP/1.1\r\n", 0), 0u) << request;
    for (const char* absent : {"Range", "Referer", "Cookie"}) EXPECT_EQ(request.find(absent), std::string::npos);

    std::atomic<int> percentage{0};
    std::atomic<bool> cancel{false};
    auto refused = vz::http::DownloadToFile("http://127.0.0.1:" + std::to_string(closed.port()) + "/f", out.file("x"),
                                            percentage, cancel, 1000);
    EXPECT_EQ(refused.message, "服务器文件可能已丢失.");
}

TEST(NetDownload, CancelAndWriteFailure) {
    HttpPeer peer;
    TempFolder out;
    std::atomic<int> percentage{0};
    std::atomic<bool> cancel{true};
    auto cancelled = vz::http::DownloadToFile(peer.url("/file/5000"), out.file("a"), percentage, cancel, 1000);
    EXPECT_EQ(cancelled.message, "取消下载!");
    EXPECT_FALSE(std::filesystem::exists(out.file("a")));
    cancel = false;
    auto unwritable = vz::http::DownloadToFile(peer.url("/file/5000"), out.file("no/such/dir/a"), percentage, cancel,
                                               1000);
    EXPECT_EQ(unwritable.message, "写本地文件失败!");

    vz::http::DownloadJob job;
    job.start(peer.url("/file/300000"), out.file("b"), 1000);
    job.wait();
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(job.result().success);
    EXPECT_EQ(job.percentage(), 100);
    EXPECT_EQ(std::filesystem::file_size(out.file("b")), 300000u);
}

std::string HexOf(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// What the client makes of a status line and a length, as a server wrote them.
TEST(NetHttpSocket, StatusLineAndLengthAreReadStrictly) {
    HttpPeer peer;
    using namespace std::string_literals;
    struct Case {
        std::string head;
        int state;
        std::string length;
    } const cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n", 200, "20"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 20 \r\n\r\n", 200, "20"},
        {"HTTP/1.1 200 OK\r\nContent-Length:\t20\t \r\n\r\n", 200, "20"},
        {"HTTP/1.0 404 Not Found\r\nContent-Length: 20\r\n\r\n", 404, "20"},
        {"HTTP/1.1 200\r\nContent-Length: 20\r\n\r\n", 200, "20"},  // no reason phrase
        {"HTTP/1.1 200 \r\nContent-Length: 20\r\n\r\n", 200, "20"},  // an empty one
        {"HTTP/1.1 20000 OK\r\nContent-Length: 20\r\n\r\n", -1, "20"},
        {"HTTP/1.1 2000\r\nContent-Length: 20\r\n\r\n", -1, "20"},
        {"HTTP/1.1 200\0OK\r\nContent-Length: 20\r\n\r\n"s, -1, "20"},
        {"HTTP/1.1 200 O\x01K\r\nContent-Length: 20\r\n\r\n", -1, "20"},
        {"HTTP/1.1  200 OK\r\nContent-Length: 20\r\n\r\n", -1, "20"},
        {"HTTP/1.1 2x0 OK\r\nContent-Length: 20\r\n\r\n", -1, "20"},
        {"XTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n", -1, "20"},
        {"200 OK\r\nContent-Length: 20\r\n\r\n", -1, "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(HexOf(c.head));
        CHttpSocket http;
        long length = 0;
        http.FormatRequestHeader("127.0.0.1", ("/raw/" + HexOf(c.head)).c_str(), length);
        ASSERT_EQ(http.Socket(), 1);
        ASSERT_EQ(http.Connect("127.0.0.1", peer.port()), 1);
        ASSERT_EQ(http.SetTimeout(5000, 0), 1);
        ASSERT_EQ(http.SendRequest(), 1);
        EXPECT_EQ(http.GetServerState(), c.state);
        char value[30];
        ASSERT_GE(http.GetField("Content-Length", value, sizeof value), 0);
        EXPECT_EQ(value, c.length);
    }
    // A length with trailing blanks downloads; a refused status line does not.
    TempFolder out;
    std::atomic<int> percentage{0};
    std::atomic<bool> cancel{false};
    auto blank = vz::http::DownloadToFile(peer.url("/raw/" + HexOf(cases[1].head)), out.file("a"), percentage, cancel);
    EXPECT_TRUE(blank.success) << blank.message;
    EXPECT_TRUE(ReadFile(out.file("a")) == Pattern(20));
    auto bad = vz::http::DownloadToFile(peer.url("/raw/" + HexOf(cases[6].head)), out.file("b"), percentage, cancel);
    EXPECT_EQ(bad.message, "服务器文件可能已丢失.");
}

// A byte every 0.9 s restarts every receive time-out; the deadline still holds.
TEST(NetDownload, ATrickleEndsAtTheDeadline) {
    HttpPeer peer;
    TempFolder out;
    struct Case {
        const char* path;
        const char* message;
    } const cases[] = {
        {"/headtrickle", "服务器文件错误."},
        {"/bodytrickle/1000", "接收数据超时."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::atomic<int> percentage{0};
        std::atomic<bool> cancel{false};
        const auto start = std::chrono::steady_clock::now();
        auto result = vz::http::DownloadToFile(peer.url(c.path), out.file("t"), percentage, cancel, 2000, 3000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(std::filesystem::exists(out.file("t")));
        EXPECT_FALSE(std::filesystem::exists(out.file("t.part")));
    }
}

TEST(NetDownload, CancelWhileTheHeaderArrivesJoinsAtOnce) {
    HttpPeer peer;
    TempFolder out;
    int request = 0;
    for (const char* path : {"/headtrickle", "/silent", "/bodytrickle/1000"}) {
        SCOPED_TRACE(path);
        const std::string spooled = peer.spool.file(std::to_string(++request) + ".req");
        auto job = std::make_unique<vz::http::DownloadJob>();
        job->start(peer.url(path), out.file("c"));
        const auto requested = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (job->running() && std::chrono::steady_clock::now() < requested &&
               !std::filesystem::exists(spooled))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the first bytes arrive
        const auto cancelled = std::chrono::steady_clock::now();
        job->cancel();
        job->wait();
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(1));
        EXPECT_EQ(job->result().message, "取消下载!");
        EXPECT_FALSE(std::filesystem::exists(out.file("c")));
    }
}

TEST(NetDownload, SplitsUrls) {
    struct Case {
        const char* url;
        bool ok;
        const char *host, *path;
        int port;
    } const cases[] = {
        {"http://h.test/a/b.zip", true, "h.test", "/a/b.zip", 80},
        {"http://h.test:8080", true, "h.test", "/", 8080},
        {"HTTP://u:p@h.test:81/x?y=1", true, "h.test", "/x?y=1", 81},
        {"http://h.test/a b\r\nX: 1", true, "h.test", "/a%20b%0D%0AX:%201", 80},
        {"https://h.test/f", true, "h.test", "/f", 443},
        {"http://h.test:0/", false, "", "", 0},
        {"http://:80/", false, "", "", 0},
    };
    for (const auto& c : cases) {
        vz::http::UrlParts parts;
        EXPECT_EQ(vz::http::SplitUrl(c.url, parts), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
    }
}

}  // namespace
