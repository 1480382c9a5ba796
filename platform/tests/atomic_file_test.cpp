#include "platform/atomic_file.h"

#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

std::string Pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 31 + std::size_t(seed) * 7) % 253);
    return s;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The exit code of `body` run in a child process (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

TEST(PlatformAtomicFile, WritesAndReplacesLeavingOnlyTheFile) {
    TempFolder dir;
    const fs::path file = dir / "左手拇指_a.txt";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "first", &error, 0600)) << error;
    EXPECT_EQ(readBytes(file), "first");
    EXPECT_EQ(ModeOf(file), 0600u);
    ASSERT_TRUE(writeFileAtomically(file, "", &error)) << error;
    EXPECT_EQ(readBytes(file), "");
    ASSERT_TRUE(writeFileAtomically(file, Pattern(300000, 1), &error)) << error;
    EXPECT_TRUE(readBytes(file) == Pattern(300000, 1));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"左手拇指_a.txt"});
}

TEST(PlatformAtomicFile, AFailureNamesTheFileAndLeavesTheOldOne) {
    TempFolder dir;
    fs::create_directory(dir / "folder");
    writeBytes(dir / "folder" / "inside", "kept");
    const fs::path cases[] = {dir / "missing" / "a.txt", dir / "folder"};
    for (const fs::path& target : cases) {
        SCOPED_TRACE(target.string());
        std::string error;
        EXPECT_FALSE(writeFileAtomically(target, "new", &error));
        EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    }
    EXPECT_EQ(readBytes(dir / "folder" / "inside"), "kept");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"folder"});

    // A streaming writer that gives up: nothing is replaced.
    writeBytes(dir / "b.zip", "old archive");
    {
        AtomicFile out(dir / "b.zip");
        ASSERT_TRUE(out.write("half an archive"));
        out.fail("the source went away");
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.error(), "cannot write " + (dir / "b.zip").string() + ": the source went away");
    }
    {
        AtomicFile abandoned(dir / "b.zip");
        ASSERT_GE(abandoned.fd(), 0);
        ASSERT_EQ(::write(abandoned.fd(), "x", 1), 1);
    }
    EXPECT_EQ(readBytes(dir / "b.zip"), "old archive");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"b.zip", "folder"}));
}

TEST(PlatformAtomicFile, ALinkIsReplacedNotFollowed) {
    TempFolder dir;
    writeBytes(dir / "elsewhere", "theirs");
    fs::create_symlink(dir / "elsewhere", dir / "note.txt");
    ASSERT_TRUE(writeFileAtomically(dir / "note.txt", "ours"));
    EXPECT_FALSE(fs::is_symlink(dir / "note.txt"));
    EXPECT_EQ(readBytes(dir / "note.txt"), "ours");
    EXPECT_EQ(readBytes(dir / "elsewhere"), "theirs");
}

// Checks, in the child that saw the failure, what a failed save must leave.
int FailedSaveLeftTheOldFile(const fs::path& file, const std::string& old, const std::string& replacement) {
    std::string error;
    if (writeFileAtomically(file, replacement, &error)) return 10;
    if (error.find(file.string()) == std::string::npos) return 11;
    if (readBytes(file) != old) return 12;
    if (Names(file.parent_path()) != std::vector<std::string>{file.filename().string()}) return 13;
    return 0;
}

TEST(PlatformAtomicFile, WritesFailingPartWayLeaveTheOldFileWhole) {
    TempFolder dir;
    const fs::path file = dir / "备注.txt";
    const std::string old = Pattern(30000, 2);
    ASSERT_TRUE(writeFileAtomically(file, old));
    // Every write past 40 KB fails, as on a disk that fills up during the save.
    EXPECT_EQ(InChild([&] {
                  ::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{40 * 1024, 40 * 1024};
                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;
                  return FailedSaveLeftTheOldFile(file, old, Pattern(100000, 3));
              }),
              0);
    EXPECT_TRUE(readBytes(file) == old);
}

// A private mount namespace of the child's own; false where the machine forbids it.
bool PrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST(PlatformAtomicFile, AFullDiskLeavesTheOldFileWhole) {
    TempFolder dir;
    const fs::path disk = dir / "disk";
    fs::create_directory(disk);
    const int result = InChild([&] {
        if (!PrivateMounts() || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
        const fs::path file = disk / "记录.bmp";
        const std::string old = Pattern(40000, 4);
        if (!writeFileAtomically(file, old)) return 30;
        return FailedSaveLeftTheOldFile(file, old, Pattern(40000, 5));
    });
    if (result == 77) GTEST_SKIP() << "no tmpfs can be mounted here; the failing writes above stand in for it";
    EXPECT_EQ(result, 0);
}

TEST(PlatformAtomicFile, AKillDuringTheSaveLeavesOneWholeVersion) {
    TempFolder dir;
    const fs::path file = dir / "note.txt";
    const std::string versions[] = {Pattern(1 << 19, 6), Pattern(1 << 19, 7)};
    ASSERT_TRUE(writeFileAtomically(file, versions[0]));
    std::mt19937 random(21);
    for (int kill = 0; kill < 30; ++kill) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (unsigned i = 0;; ++i) writeFileAtomically(file, versions[i % 2]);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));  // a kill at any point
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = readBytes(file);
        EXPECT_TRUE(now == versions[0] || now == versions[1]) << "kill " << kill << ": " << now.size() << " bytes";
    }
    // What the killed saves left behind goes with the next save.
    ASSERT_TRUE(writeFileAtomically(file, "after"));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"note.txt"});
}

}  // namespace
}  // namespace vz
