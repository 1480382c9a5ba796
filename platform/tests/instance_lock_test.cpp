#include "platform/instance_lock.h"

#include "platform/testing/temp_env.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace vz {
namespace {

using test::TempFolder;

// Whether another process could take the lock on `folder`.
bool FreeForAnotherProcess(const std::filesystem::path& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(InstanceLock(folder).held() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PlatformInstanceLock, ASecondInstanceIsRefusedUntilTheFirstEnds) {
    TempFolder work;
    {
        InstanceLock first(work.path());
        ASSERT_TRUE(first.held()) << first.error();
        InstanceLock second(work.path());
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.error(), work.path().string() + " is in use by another running instance");
        EXPECT_FALSE(FreeForAnotherProcess(work.path()));
        // Clearing the folder's files does not loosen it.
        test::writeBytes(work / "右手拇指_a.bmp", "capture");
        std::filesystem::remove(work / "右手拇指_a.bmp");
        EXPECT_FALSE(FreeForAnotherProcess(work.path()));
    }
    EXPECT_TRUE(FreeForAnotherProcess(work.path()));
    EXPECT_TRUE(InstanceLock(work.path()).held());
}

TEST(PlatformInstanceLock, AFolderThatCannotBeOpenedIsNamed) {
    TempFolder dir;
    InstanceLock lock(dir / "missing");
    EXPECT_FALSE(lock.held());
    EXPECT_NE(lock.error().find((dir / "missing").string()), std::string::npos) << lock.error();
}

}  // namespace
}  // namespace vz
