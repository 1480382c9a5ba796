#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"
#include "net/zip/zip_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <ctime>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using vz::nettest::CommandResult;
using vz::nettest::RandomBytes;
using vz::nettest::ReadFile;
using vz::nettest::RunCommand;
using vz::nettest::ShellQuote;
using vz::nettest::TempFolder;
using vz::nettest::WriteFile;

bool Exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// A zip in a child process, which the test may stop at any moment or run under
// limits of its own. Killed on the way out if the test ends first.
class ZipChild {
public:
    // `zip` runs in the child; what it writes to the given descriptor comes back by report().
    explicit ZipChild(const std::function<int(int reportFd)>& zip) {
        if (::pipe(pipe_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe_[0]);
            ::_exit(zip(pipe_[1]));
        }
        ::close(pipe_[1]);
    }
    ~ZipChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(pipe_[0]);
    }
    bool started() const { return pid_ > 0; }
    // What the child reported, up to `bytes` or its end; waits at most 60 s.
    std::string report(std::size_t bytes = std::string::npos) {
        std::string got;
        char buf[512];
        while (got.size() < bytes) {
            pollfd p{pipe_[0], POLLIN, 0};
            if (::poll(&p, 1, 60000) != 1) break;
            const ssize_t n = ::read(pipe_[0], buf, std::min(sizeof buf, bytes - got.size()));
            if (n <= 0) break;
            got.append(buf, std::size_t(n));
        }
        return got;
    }
    void kill() { ::kill(pid_, SIGKILL); }
    // The exit status, or -1 when the child did not end normally.
    int wait() {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int pipe_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// Temporaries an archive of this folder was written into, left behind.
std::vector<std::string> Temporaries(const std::string& folder, const std::string& archive) {
    const std::string prefix = "." + std::filesystem::path(archive).filename().string() + ".";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    return found;
}

// The work folder of a record as the upload sees it: BMPs, person file, photo,
// a subfolder, and the old archive of an earlier upload inside it.
struct RecordFolder {
    TempFolder dir;
    std::string folder = dir.file("vidazo");
    std::string archive = folder + "/20240517000001 张小明.zip";

    RecordFolder() {
        ::mkdir(folder.c_str(), 0700);
        const char* areas[] = {"左手拇指_a.bmp", "左手食指_a.bmp", "右手拇指_a.bmp", "右手ab嵴线_a.bmp"};
        for (int i = 0; i < 4; ++i)
            WriteFile(folder + "/" + areas[i], vz::nettest::GreyBmp(vz::nettest::Fingerprint(i * 9)));
        WriteFile(folder + "/基本信息.txt", vz::nettest::PersonFileGbk());
        WriteFile(folder + "/头像.jpg", vz::nettest::JpegPhoto(640, 480, 1));
        WriteFile(folder + "/up.ed", "");
        ::mkdir((folder + "/照片").c_str(), 0700);
        WriteFile(folder + "/照片/x.jpg", "not in the archive");
        WriteFile(archive, "old archive of an earlier upload");
        // Access times ahead of the change time are left alone by reads, so two
        // archives of this folder carry the same times.
        std::time_t now = std::time(nullptr);
        struct timespec times[2] = {{now + 3600, 0}, {now - 3600, 0}};
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            ::utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
    }
};

TEST(NetZipFolder, CommonToolsAcceptTheArchive) {
    RecordFolder r;
    std::string reason = "stale";
    ASSERT_TRUE(ZipFolder(r.folder, r.archive, reason)) << reason;
    EXPECT_EQ(reason, "");

    CommandResult unzip = RunCommand("unzip -t " + ShellQuote(r.archive));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;
    EXPECT_EQ(unzip.output.find("照片"), std::string::npos);

    CommandResult python = RunCommand("/usr/bin/python3 " + ShellQuote(NET_TEST_DIR "/zip_check.py") + " " +
                               ShellQuote(r.archive) + " " + ShellQuote(r.folder));
    EXPECT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, "OK 7\n");
    EXPECT_EQ(Temporaries(r.folder, r.archive), std::vector<std::string>{});
}

TEST(NetZipFolder, OldArchiveThatCannotBeDeletedStopsEverything) {
    RecordFolder r;
    std::string blocked = r.dir.file("blocked.zip");
    ::mkdir(blocked.c_str(), 0700);  // a folder in the way cannot be deleted as a file
    std::string reason;
    EXPECT_FALSE(ZipFolder(r.folder, blocked, reason));
    EXPECT_EQ(reason, "删除文件失败!" + blocked);
    struct stat st{};
    ASSERT_EQ(::stat(blocked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(NetZipFolder, MissingFolderIsAFailureAndLeavesNoArchive) {
    TempFolder dir;
    std::string archive = dir.file("a.zip");
    std::string reason;
    EXPECT_FALSE(ZipFolder(dir.file("nowhere"), archive, reason));
    EXPECT_EQ(reason, "打开文件夹失败!" + dir.file("nowhere"));
    EXPECT_FALSE(Exists(archive));
}

// A file-size limit makes writes fail the way a full disk does, even for root.
// Whatever was at the target before is still there afterwards, and nothing else.
TEST(NetZipFolder, FullDiskFailsAndKeepsWhatWasThere) {
    for (const bool insideWithOldArchive : {false, true}) {
        RecordFolder r;
        const std::string archive = insideWithOldArchive ? r.archive : r.dir.file("out.zip");
        const std::string folderOfArchive = std::filesystem::path(archive).parent_path().string();
        const bool hadOld = Exists(archive);
        const std::string before = hadOld ? ReadFile(archive) : "";
        ZipChild child([&](int reportFd) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 100000;
            ::setrlimit(RLIMIT_FSIZE, &small);
            std::string reason;
            const bool made = ZipFolder(r.folder, archive, reason);
            (void)!::write(reportFd, reason.data(), reason.size());
            return made ? 0 : 1;
        });
        ASSERT_TRUE(child.started());
        const std::string reason = child.report();
        EXPECT_EQ(child.wait(), 1) << insideWithOldArchive;
        EXPECT_EQ(reason.rfind("压缩文件失败!", 0), 0u) << reason;
        EXPECT_EQ(hadOld, insideWithOldArchive);
        EXPECT_EQ(Exists(archive), hadOld) << insideWithOldArchive;
        if (hadOld) {
            EXPECT_TRUE(ReadFile(archive) == before);
        }
        EXPECT_EQ(Temporaries(folderOfArchive, archive), std::vector<std::string>{});
    }
}

// Killed while the new archive is half written: the old one is whole, and the
// next zip of the folder clears what the killed one left.
TEST(NetZipFolder, KillDuringTheZipLeavesTheOldArchiveWhole) {
    RecordFolder r;
    std::string reason;
    ASSERT_TRUE(ZipFolder(r.folder, r.archive, reason)) << reason;
    const std::string before = ReadFile(r.archive);
    // First in the sorted listing, so it is in the archive when the child stops.
    WriteFile(r.folder + "/0scan.raw", RandomBytes(4 << 20, 5));

    ZipChild child([&](int reportFd) {
        ZipFolderFilter stop;
        int seen = 0;
        stop.leaveOut = [&](const std::string&) {
            if (++seen == 3) {
                (void)!::write(reportFd, "w", 1);
                for (;;) ::pause();
            }
            return false;
        };
        std::string childReason;
        return ZipFolder(r.folder, r.archive, childReason, nullptr, stop) ? 0 : 1;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.report(1), "w");
    const auto temporaries = Temporaries(r.folder, r.archive);
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(r.folder + "/" + temporaries[0]), std::uintmax_t(4 << 20));
    EXPECT_TRUE(ReadFile(r.archive) == before);
    child.kill();
    EXPECT_EQ(child.wait(), -1);

    EXPECT_TRUE(ReadFile(r.archive) == before);
    CommandResult unzip = RunCommand("unzip -tq " + ShellQuote(r.archive));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;

    ASSERT_TRUE(ZipFolder(r.folder, r.archive, reason)) << reason;
    EXPECT_EQ(Temporaries(r.folder, r.archive), std::vector<std::string>{});
    CommandResult python = RunCommand("/usr/bin/python3 " + ShellQuote(NET_TEST_DIR "/zip_check.py") + " " +
                                      ShellQuote(r.archive) + " " + ShellQuote(r.folder));
    EXPECT_EQ(python.output, "OK 8\n");
}

TEST(NetZipFolder, AFileThatCannotBeAddedFailsTheArchive) {
    RecordFolder r;
    WriteFile(r.folder + "/ไทย.txt", "a name GBK cannot hold");
    std::string archive = r.dir.file("out.zip");
    std::string reason;
    EXPECT_FALSE(ZipFolder(r.folder, archive, reason));
    EXPECT_EQ(reason, "压缩文件失败!ไทย.txt");
    EXPECT_FALSE(Exists(archive));
}

// Links are never followed: neither to a file outside (which would leave the
// machine inside the upload), nor to nothing (which would fail the archive).
TEST(NetZipFolder, LinksAreLeftOutAndNamed) {
    RecordFolder r;
    WriteFile(r.dir.file("secret.txt"), "outside the record");
    ASSERT_EQ(::symlink(r.dir.file("secret.txt").c_str(), (r.folder + "/passwd").c_str()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", (r.folder + "/system").c_str()), 0);
    ASSERT_EQ(::symlink(r.dir.file("gone").c_str(), (r.folder + "/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("基本信息.txt", (r.folder + "/inside").c_str()), 0);
    std::string archive = r.dir.file("out.zip");
    std::string reason;
    std::vector<std::string> links;
    ASSERT_TRUE(ZipFolder(r.folder, archive, reason, &links)) << reason;
    EXPECT_EQ(links, (std::vector<std::string>{"dangling", "inside", "passwd", "system"}));

    CommandResult list = RunCommand("unzip -Z1 " + ShellQuote(archive));
    EXPECT_EQ(list.exitCode, 0) << list.output;
    for (const char* name : {"passwd", "system", "dangling", "inside"})
        EXPECT_EQ(list.output.find(name), std::string::npos) << list.output;
    EXPECT_EQ(ReadFile(archive).find("outside the record"), std::string::npos);

    CommandResult tool = RunCommand(ShellQuote(ZIP_TOOL_PATH) + " " + ShellQuote(r.folder) + " " +
                                    ShellQuote(r.dir.file("tool.zip")) + " 2>&1");
    EXPECT_EQ(tool.exitCode, 0) << tool.output;
    EXPECT_NE(tool.output.find("link left out: passwd"), std::string::npos) << tool.output;
}

// A file name that would unpack outside the unpacker's folder fails the archive by name.
TEST(NetZipFolder, NamesThatLeaveTheFolderFailTheArchiveByName) {
    for (const char* hostile : {"..\\..\\..\\tmp\\evil.txt", "\\abs.txt", "C:\\boot.ini"}) {
        RecordFolder r;
        WriteFile(r.folder + "/" + hostile, "hostile");
        std::string archive = r.dir.file("out.zip");
        std::string reason;
        EXPECT_FALSE(ZipFolder(r.folder, archive, reason)) << hostile;
        EXPECT_EQ(reason, std::string("压缩文件失败!") + hostile);
        EXPECT_FALSE(Exists(archive)) << hostile;
    }
}

TEST(NetZipFolder, ZipToolMakesTheSameArchive) {
    RecordFolder r;
    std::string ours = r.dir.file("ours.zip"), tool = r.dir.file("tool.zip");
    std::string reason;
    ASSERT_TRUE(ZipFolder(r.folder, ours, reason)) << reason;
    CommandResult run = RunCommand(ShellQuote(ZIP_TOOL_PATH) + " " + ShellQuote(r.folder) + " " + ShellQuote(tool));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(ReadFile(ours) == ReadFile(tool));
    CommandResult bad = RunCommand(ShellQuote(ZIP_TOOL_PATH) + " " + ShellQuote(r.dir.file("nowhere")) + " " + ShellQuote(tool));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("打开文件夹失败!"), std::string::npos) << bad.output;
}

}  // namespace
