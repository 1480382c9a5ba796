#include "net/http/http_request.h"
#include "net/http/http_upload.h"
#include "net/md5/md5.h"
#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"
#include "net/zip/zip_folder.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using vz::nettest::ClosedPort;
using vz::nettest::PeerProcess;
using vz::nettest::ReadFile;
using vz::nettest::TempFolder;
using vz::nettest::WriteFile;

const std::string kPeer = NET_TEST_DIR "/http_peer.py";

std::string Hex(const std::string& s) { return HexLower(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

struct UploadPeer {
    TempFolder spool;
    PeerProcess process;
    explicit UploadPeer(const std::string& replyHex = "")
        : process(kPeer, replyHex.empty() ? std::vector<std::string>{"--spool", spool.path()}
                                          : std::vector<std::string>{"--spool", spool.path(), "--reply", replyHex}) {}
    unsigned short port() const { return process.port(); }
    std::string body(int n = 1) const { return ReadFile(spool.file(std::to_string(n) + ".body")); }
    std::string request(int n = 1) const { return ReadFile(spool.file(std::to_string(n) + ".req")); }
    std::vector<std::string> form(int n = 1) const {
        std::istringstream in(ReadFile(spool.file(std::to_string(n) + ".form")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool received() const { return std::filesystem::exists(spool.file("1.req")); }
};

TEST(NetHttpUpload, OneFieldIsTheSmallestBody) {
    UploadPeer peer;
    CHttpUpload upload;
    upload.AddField("a", "b");
    ASSERT_TRUE(upload.Post("127.0.0.1", "login.asp", peer.port())) << upload.ErrorText();
    const std::string expected = "--7b4a6d158c9\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nb\r\n"
                                 "--7b4a6d158c9--\r\n";
    EXPECT_EQ(expected.size(), 79u);
    EXPECT_EQ(peer.body(), expected);
    std::string request = peer.request();
    EXPECT_EQ(request.rfind("POST /login.asp HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Content-Type: multipart/form-data; boundary=7b4a6d158c9\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Content-Length: 79\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Expect:"), std::string::npos);
    // The reply's byte-order mark is gone.
    EXPECT_EQ(upload.ResponseText(), "<OK>");
    EXPECT_EQ(upload.GetProgress(), 100);
    EXPECT_EQ(upload.ErrorText(), "");
}

// The record upload: the zipped record and the agent fields, names and values in GBK.
TEST(NetHttpUpload, EveryFieldAndFileArriveByteForByte) {
    UploadPeer peer;
    TempFolder dir;
    std::string folder = dir.file("vidazo");
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/基本信息.txt", vz::nettest::PersonFileGbk());
    WriteFile(folder + "/左手拇指_a.bmp", vz::nettest::GreyBmp(vz::nettest::Fingerprint(2)));
    std::string archive = dir.file("20240517000001 张小明.zip");
    std::string reason;
    ASSERT_TRUE(ZipFolder(folder, archive, reason)) << reason;
    WriteFile(dir.file("empty.jpg"), "");

    const std::vector<std::pair<std::string, std::string>> fields = {
        {"agentid", "42"}, {"agentname", "测试代理"}, {"fn", "20240517000001 张小明.zip"}, {"note", "第一行\r\n第二行"},
        {"x\"y", "quote in a name"}};
    CHttpUpload upload;
    for (const auto& [name, value] : fields) upload.AddField(name, value);
    upload.AddFile("upfile", archive);
    upload.AddFile("empty", dir.file("empty.jpg"));
    upload.SetServer("127.0.0.1", "/updangan.asp", peer.port());
    ASSERT_TRUE(upload.Send()) << upload.ErrorText();

    std::vector<std::string> expected;
    for (const auto& [name, value] : fields) {
        std::string wireName = name == "x\"y" ? "x%22y" : vz::utf8ToGbk(name);
        expected.push_back("field " + Hex(wireName) + " " + Hex(vz::utf8ToGbk(value)));
    }
    for (const std::string& path : {archive, dir.file("empty.jpg")}) {
        std::string bytes = ReadFile(path);
        std::string name = path == archive ? "upfile" : "empty";
        expected.push_back("file " + Hex(name) + " " + Hex(vz::utf8ToGbk(path)) + " image/pjpeg " + Md5Hex(bytes) +
                           " " + std::to_string(bytes.size()));
    }
    expected.push_back("defects 0");
    EXPECT_EQ(peer.form(), expected);
    EXPECT_EQ(peer.request().rfind("POST /updangan.asp HTTP/1.1\r\n", 0), 0u);

    // The announced length is the one the layout gives.
    std::string body = peer.body();
    EXPECT_EQ(body.substr(body.size() - 17), "--7b4a6d158c9--\r\n");
    EXPECT_NE(peer.request().find("Content-Length: " + std::to_string(body.size()) + "\n"), std::string::npos);
    EXPECT_EQ(upload.GetProgress(), 100);
}

TEST(NetHttpUpload, FailuresSetProgressAndErrorText) {
    UploadPeer peer;
    TempFolder dir;
    CHttpUpload missing;
    missing.AddField("a", "b");
    missing.AddFile("upfile", dir.file("gone.zip"));
    EXPECT_FALSE(missing.Post("127.0.0.1", "/updangan.asp", peer.port()));
    EXPECT_EQ(missing.GetProgress(), -1);
    EXPECT_EQ(missing.ErrorText(), "打开文件失败" + dir.file("gone.zip"));
    EXPECT_FALSE(peer.received());

    ClosedPort closed;
    CHttpUpload refused;
    refused.AddField("a", "b");
    EXPECT_FALSE(refused.Post("127.0.0.1", "/x", closed.port()));
    EXPECT_EQ(refused.GetProgress(), 0);
    EXPECT_FALSE(refused.ErrorText().empty());
    EXPECT_LE(refused.ErrorText().size(), 259u);
}

TEST(NetHttpUpload, CancelStopsBeforeTheNextChunk) {
    UploadPeer peer;
    TempFolder dir;
    WriteFile(dir.file("big.zip"), std::string(4096 * 100, 'z'));  // 100 chunks, 2 s at the paced rate
    CHttpUpload upload;
    upload.AddFile("upfile", dir.file("big.zip"));
    bool result = true;
    std::thread worker([&] { result = upload.Post("127.0.0.1", "/updangan.asp", peer.port()); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (upload.GetProgress() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    upload.Cancel();
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(upload.ErrorText(), "取消上传");
    EXPECT_GE(upload.GetProgress(), 5);
    EXPECT_LT(upload.GetProgress(), 100);
}

TEST(NetHttpUpload, ReplyIsKeptAndOnlyTwoHundredsSucceed) {
    struct Case {
        std::string replyHex, path, expected;
        long status;
    } const cases[] = {
        {Hex("error"), "/error.asp", "error", 500},  // a refusal still leaves its reply to read
        {Hex("gone"), "/status/404", "gone", 404},
        {Hex("moved"), "/status/302", "moved", 302},
        {Hex("made"), "/status/201", "made", 201},
        {Hex(std::string("ab\0cd", 5)), "/x", "ab", 200},  // a NUL ends what is kept of the piece
        {Hex("\xEF\xBB\xBF{\"errCode\":0}"), "/x", "{\"errCode\":0}", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        UploadPeer peer(c.replyHex);
        CHttpUpload upload;
        upload.AddField("a", "b");
        const bool success = c.status / 100 == 2;
        EXPECT_EQ(upload.Post("127.0.0.1", c.path, peer.port()), success) << upload.ErrorText();
        EXPECT_EQ(upload.HttpStatus(), c.status);
        EXPECT_EQ(upload.ResponseText(), c.expected);
        EXPECT_EQ(upload.ErrorText(), success ? "" : "HTTP status " + std::to_string(c.status));
        EXPECT_EQ(upload.GetProgress(), 100) << "the whole body went";
    }
}

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Servers that would hold an upload, or its memory, for as long as they like.
TEST(NetHttpUpload, HostileServersAreGivenUpWithinTheirDeadline) {
    UploadPeer peer;
    struct Case {
        const char* path;
        long stallSeconds, totalSeconds;
        const char* error;
    } const cases[] = {
        {"/a/endless", 60, 20, "longer than"},
        {"/a/trickle", 60, 3, "timed out"},  // two bytes a second: only the total bound ends it
        {"/a/trickle", 2, 60, "too slow"},
        {"/a/silent", 1, 60, "too slow"},
    };
    const long memoryBefore = PeakMemoryKiB();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.totalSeconds));
        vz::http::setRequestTimeouts(5, c.stallSeconds, c.totalSeconds);
        CHttpUpload upload;
        upload.AddField("a", "b");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(upload.Post("127.0.0.1", c.path, peer.port()));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(std::min(c.stallSeconds, c.totalSeconds) + 5));
        EXPECT_NE(upload.ErrorText().find(c.error), std::string::npos) << upload.ErrorText();
        EXPECT_EQ(upload.HttpStatus(), 0);
        EXPECT_EQ(upload.ResponseText(), "") << "no part of a reply that never came whole";
        EXPECT_EQ(upload.GetProgress(), 0);
    }
    vz::http::setRequestTimeouts(60, 60);
// AddressSanitizer pads every block and keeps freed ones a while; ThreadSanitizer's
// shadow memory counts every touched byte several times over.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(PeakMemoryKiB() - memoryBefore, long(4 * vz::http::kReplyLimit / 1024)) << "the reply is capped";
#endif
}

TEST(NetHttpUpload, CancelWhileASilentServerHoldsTheReply) {
    UploadPeer peer;
    CHttpUpload upload;
    upload.AddField("a", "b");
    bool result = true;
    std::thread worker([&] { result = upload.Post("127.0.0.1", "/a/silent", peer.port()); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!peer.received() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto cancelled = std::chrono::steady_clock::now();
    upload.Cancel();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(3));
    EXPECT_FALSE(result);
    EXPECT_EQ(upload.ErrorText(), "取消上传");
}

}  // namespace
