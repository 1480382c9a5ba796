#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"
#include "net/zip/zip_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using vz::nettest::CommandResult;
using vz::nettest::ReadFile;
using vz::nettest::RunCommand;
using vz::nettest::ShellQuote;
using vz::nettest::TempFolder;
using vz::nettest::WriteFile;

bool Exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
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
TEST(NetZipFolder, FullTargetIsAFailureAndLeavesNoArchive) {
    RecordFolder r;
    std::string archive = r.dir.file("out.zip");
    struct rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    bool made = ZipFolder(r.folder, archive, reason);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(made);
    EXPECT_EQ(reason.rfind("压缩文件失败!", 0), 0u) << reason;
    EXPECT_FALSE(Exists(archive));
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
