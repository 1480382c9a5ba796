// The record archive and the upload worker without a window: what the archive
// holds and where it lives, the form on the wire, the reply table, failures and
// cancelling in every phase.
#include "net/http/http_request.h"
#include "net/upload/record_archive.h"
#include "net/upload/tests/web_service_peer.h"
#include "net/upload/upload_job.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using vz::net::RecordArchive;
using vz::net::UploadJob;
using vz::nettest::RandomBytes;
using vz::nettest::RunCommand;
using vz::nettest::ShellQuote;
using vz::nettest::WriteFile;

// Each test process keeps its temporary folders apart, so a test that counts
// the upload folders sees only its own.
const std::string kPrivateTmp = [] {
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer.
    // temp_directory_path reads TMPDIR, which moves both the archives and the UploadFolders count
    // into this folder.
    std::string pattern = "/tmp/vznet-upload-test-XXXXXX";
    if (::mkdtemp(pattern.data())) ::setenv("TMPDIR", pattern.c_str(), 1);
    // atexit takes a plain function, so the lambda cannot capture the pattern and reads the folder
    // back from the environment.
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(std::getenv("TMPDIR"), ec);
    });
    return pattern;
}();

// A work folder as the main window leaves it: plain images, the person file,
// and the capture dialogs' scratch images beside them.
void FillWorkFolder(const vz::nettest::TempFolder& work) {
    WriteFile(work.file("左手拇指_a.bmp"), vz::nettest::GreyBmp(vz::nettest::SyntheticRidges(300, 300, 1)));
    WriteFile(work.file("右手ab嵴线.bmp"), vz::nettest::GreyBmp(vz::nettest::SyntheticRidges(200, 250, 2)));
    WriteFile(work.file("基本信息.txt"), vz::nettest::PersonFileGbk());
    WriteFile(work.file("Finger.bmp"), "scratch");
    WriteFile(work.file("tmp.bmp"), "scratch");
    // Upper case, to show that scratch names are matched without regard to case.
    WriteFile(work.file("IMG.BMP"), "scratch");
    // The subfolder with its file and the symbolic link must both stay out of the archive: only
    // regular files directly in the folder count.
    fs::create_directory(work.path() + "/sub");
    WriteFile(work.file("sub/inner.bmp"), "inner");
    fs::create_symlink("/etc/hostname", work.path() + "/link.txt");
}

// What must remain of FillWorkFolder's entries, checked both in the local archive and in the one
// the peer received.
const std::set<std::string> kRecordFiles = {"左手拇指_a.bmp", "右手ab嵴线.bmp", "基本信息.txt"};

// The names zipfile lists, after it found every CRC right and Info-ZIP tested it.
std::set<std::string> CheckedNames(const std::string& archive) {
    auto unzip = RunCommand("unzip -tq " + ShellQuote(archive));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    auto listed = RunCommand("python3 " + ShellQuote(std::string(UPLOAD_TEST_DIR) + "/zip_names.py") + " " +
                             ShellQuote(archive));
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::set<std::string> names;
    std::istringstream lines(listed.output);
    std::string line;
    // The script's first line is its verdict; each later line holds a name up to its last space.
    // Cutting at the last space keeps names that contain spaces whole.
    std::getline(lines, line);
    EXPECT_EQ(line, "OK");
    while (std::getline(lines, line)) names.insert(line.substr(0, line.rfind(' ')));
    return names;
}

// The prefix is the one RecordArchive::make gives its folders. Tests compare the set before and
// after a run to find anything left over.
std::set<std::string> UploadFolders() {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        if (e.path().filename().string().rfind("vidazo-upload-", 0) == 0) found.insert(e.path());
    return found;
}

// Polls every 5 ms and returns false once the time is up, so a worker that never gets there fails
// the test instead of hanging it.
template <typename F>
bool WaitFor(F condition, int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(NetRecordArchive, HoldsTheRecordFilesOnlyInAPrivateFolderOfItsOwn) {
    vz::nettest::TempFolder work;
    FillWorkFolder(work);
    RecordArchive archive;
    std::string reason;
    ASSERT_TRUE(archive.make(work.path(), "202401010001 张三.zip", reason)) << reason;
    const fs::path path = archive.path();
    EXPECT_EQ(path.filename(), "202401010001 张三.zip");
    EXPECT_NE(path.parent_path(), fs::path(work.path()));
    struct stat st{};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
    // The mask drops the file type bits; 0700 means that only the owner can list or enter the
    // folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(CheckedNames(path), kRecordFiles);
    EXPECT_FALSE(fs::exists(work.path() + "/202401010001 张三.zip"));

    archive.remove();
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST(NetRecordArchive, NamesCannotLeaveTheFolder) {
    struct Case {
        const char* id;
        const char* name;
        const char* archive;
    };
    // Dropping the slashes turns "../../etc/x" into "....etcx", which is a plain file name. For
    // the id "../.." four dots remain, and ".zip" adds the fifth; the name ".." is left out
    // entirely. With both texts empty the stem falls back to "record".
    const Case cases[] = {
        {"202401010001", "张三", "202401010001 张三.zip"},
        {"202401010001", "../../etc/x", "202401010001 ....etcx.zip"},
        {"202401010001", "..", "202401010001.zip"},
        {"202401010001", "", "202401010001.zip"},
        {"202401010001", "a\nb\"c\\d", "202401010001 abcd.zip"},
        {"../..", "..", ".....zip"},
        {"", "", "record.zip"},
    };
    for (const Case& c : cases) EXPECT_EQ(vz::net::recordArchiveName(c.id, c.name), c.archive) << c.name;
    for (const char* stray : {"Finger.bmp", "finger.BMP", "tmp.bmp", "img.bmp", "IMG.bmp"})
        EXPECT_TRUE(vz::net::isStrayWorkFile(stray)) << stray;
    // The whole name has to match, so a scratch name with a further suffix is kept.
    for (const char* kept : {"左手拇指_a.bmp", "Finger.bmp.bak", "头像.bmp"})
        EXPECT_FALSE(vz::net::isStrayWorkFile(kept)) << kept;
}

TEST(NetRecordArchive, AFailureLeavesNothingBehind) {
    const auto before = UploadFolders();
    RecordArchive archive;
    std::string reason;
    EXPECT_FALSE(archive.make("/nonexistent/work", "a.zip", reason));
    EXPECT_EQ(reason, "打开文件夹失败!/nonexistent/work");

    // Root can read a file of mode 0, so the failure cannot be provoked there and this part is
    // skipped.
    if (::getuid() != 0) {
        vz::nettest::TempFolder work;
        FillWorkFolder(work);
        ::chmod(work.file("基本信息.txt").c_str(), 0);
        EXPECT_FALSE(archive.make(work.path(), "a.zip", reason));
        EXPECT_EQ(reason, "压缩文件失败!基本信息.txt");
    }
    // The failed make clears the path along with the folder.
    EXPECT_TRUE(archive.path().empty());
    EXPECT_EQ(UploadFolders(), before);
}

// Runs the job against the loopback peer. The job holds a reference to the uploader, so it is
// declared after it; destroyed first, it joins its worker before the uploader, the peer and the
// work folder go.
class NetUploadJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillWorkFolder(work);
        upload.AddField("agentid", "u-17");
        upload.AddField("agentname", "王五");
        upload.AddField("agentxm", "王老师");
        upload.AddField("baogaoid", "1234567890");
    }
    vz::net::UploadRequest request(unsigned short port) {
        return {work.path(), "202401010001", "张三", "127.0.0.1", port};
    }
    // The result refers to the job's own outcome, which the next start on the same job resets.
    const vz::net::UploadOutcome& run(unsigned short port) {
        job.start(request(port));
        job.wait();
        return job.outcome();
    }

    vz::nettest::TempFolder work;
    vz::nettest::WebServicePeer peer;
    CHttpUpload upload;
    UploadJob job{upload};
};

TEST_F(NetUploadJobTest, PostsTheFieldsInOrderAndAnArchiveThatUnzips) {
    peer.reply("updangan", 200, "\xEF\xBB\xBF<OK>");
    const auto before = UploadFolders();
    const auto& outcome = run(peer.port());
    EXPECT_TRUE(outcome.confirmed) << outcome.message;
    EXPECT_EQ(job.stage(), UploadJob::Stage::Done);

    const auto sent = peer.requestsOf("updangan");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/updangan.asp");
    // The four fields from SetUp come first; the worker adds "fn" and "upfile" after the zip is
    // made.
    EXPECT_EQ(sent[0].fieldNames(),
              (std::vector<std::string>{"agentid", "agentname", "agentxm", "baogaoid", "fn", "upfile"}));
    EXPECT_EQ(sent[0].field("agentname"), vz::utf8ToGbk("王五"));
    EXPECT_EQ(sent[0].field("fn"), vz::utf8ToGbk("202401010001 张三.zip"));
    EXPECT_EQ(sent[0].parts[5].contentType, "image/pjpeg");
    EXPECT_EQ(sent[0].defects, 0);
    EXPECT_EQ(CheckedNames(sent[0].filePath), kRecordFiles);

    // The archive went with its folder once sent.
    const std::string local = vz::gbkToUtf8(sent[0].parts[5].value);
    EXPECT_EQ(fs::path(local).filename(), "202401010001 张三.zip");
    EXPECT_FALSE(fs::exists(fs::path(local).parent_path()));
    EXPECT_EQ(UploadFolders(), before);
}

TEST_F(NetUploadJobTest, ReplyTable) {
    struct Case {
        int status;
        std::string body;
        bool confirmed;
    };
    // Only the first three characters after leading blanks count, so "<OK" passes and "failed
    // <OK>" does not. A 500 or 404 fails whatever its body says, and still gives the server error
    // text because a status did arrive.
    const Case cases[] = {
        {200, "<OK>", true},
        {200, "\r\n <OK>", true},
        {201, "<OK", true},
        {500, "<OK>", false},
        {404, "<OK>", false},
        {200, "error", false},
        {200, "failed <OK>", false},
        {200, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + " " + std::to_string(c.status));
        peer.reply("updangan", c.status, c.body);
        // The worker adds "fn" and "upfile" to the uploader it is given, so each case takes a new
        // one.
        CHttpUpload fresh;
        UploadJob one(fresh);
        one.start(request(peer.port()));
        one.wait();
        EXPECT_EQ(one.outcome().confirmed, c.confirmed);
        EXPECT_EQ(one.outcome().message, c.confirmed ? "" : "上传完成，但是服务端出现错误!");
        EXPECT_FALSE(one.outcome().zipFailed);
    }
}

TEST_F(NetUploadJobTest, FailuresSayWhy) {
    vz::nettest::ClosedPort closed;
    const auto& refused = run(closed.port());
    EXPECT_FALSE(refused.confirmed);
    EXPECT_FALSE(refused.zipFailed);
    // No status came back, so the message is the uploader's own error text, which has to name the
    // host.
    EXPECT_NE(refused.message.find("127.0.0.1"), std::string::npos) << refused.message;

    CHttpUpload fresh;
    UploadJob missing(fresh);
    missing.start({"/nonexistent/work", "202401010001", "张三", "127.0.0.1", peer.port()});
    missing.wait();
    EXPECT_TRUE(missing.outcome().zipFailed);
    EXPECT_EQ(missing.outcome().message, "打开文件夹失败!/nonexistent/work");
    // Neither the refused post nor the failed zip may reach the peer; a zip failure ends the
    // worker before any server is set.
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(NetUploadJobTest, CancelWhileSendingStopsAndRemovesTheArchive) {
    WriteFile(work.file("右手手掌.bmp"), RandomBytes(1 << 20, 7));  // about five seconds on the wire
    peer.reply("updangan", 200, "<OK>");
    const auto before = UploadFolders();
    job.start(request(peer.port()));
    // Past 2 percent the archive is on the wire, so the cancel has to break off a running post
    // rather than the zip step.
    ASSERT_TRUE(WaitFor([&] { return job.progress() > 2; }));
    job.cancel();
    job.wait();
    EXPECT_FALSE(job.outcome().confirmed);
    EXPECT_EQ(job.outcome().message, "取消上传");
    // The peer logs no request for the post that was cut off.
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_EQ(UploadFolders(), before);
}

TEST_F(NetUploadJobTest, CancelWhileTheReplyIsAwaited) {
    peer.silent("updangan");
    job.start(request(peer.port()));
    // The logged request shows that the form has arrived; from here the worker can only be waiting
    // for the reply that the silent route withholds.
    ASSERT_TRUE(WaitFor([&] { return peer.requests().size() == 1; }));
    const auto cancelled = std::chrono::steady_clock::now();
    job.cancel();
    job.wait();
    // The bound shows that the cancel itself ends the wait for the reply.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(20));
    EXPECT_EQ(job.outcome().message, "取消上传");
}

TEST_F(NetUploadJobTest, AStalledServerTimesOut) {
    // The timeouts are set through a free function, not on this job, so they are put back below
    // before the checks to keep them from reaching other tests.
    vz::http::setRequestTimeouts(5, 1);
    peer.silent("updangan");
    const auto& outcome = run(peer.port());
    vz::http::setRequestTimeouts(60, 60);
    EXPECT_FALSE(outcome.confirmed);
    EXPECT_NE(outcome.message.find("too slow"), std::string::npos) << outcome.message;
}

TEST_F(NetUploadJobTest, DestroyingARunningJobJoinsIt) {
    WriteFile(work.file("右手手掌.bmp"), RandomBytes(1 << 20, 8));
    peer.reply("updangan", 200, "<OK>");
    // Phase 0 destroys the job right after the start, phase 1 once it reports Uploading, when the
    // post may just be clearing the cancel flag, and phase 2 while data is moving. The destructor
    // has to join in each case without a request getting through.
    for (int phase = 0; phase < 3; ++phase) {
        CHttpUpload fresh;
        auto one = std::make_unique<UploadJob>(fresh);
        one->start(request(peer.port()));
        if (phase == 1) WaitFor([&] { return one->stage() == UploadJob::Stage::Uploading; });
        if (phase == 2) WaitFor([&] { return one->progress() > 1; });
        one.reset();
    }
    EXPECT_TRUE(peer.requests().empty());
}

}  // namespace
