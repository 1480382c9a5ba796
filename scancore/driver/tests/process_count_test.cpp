// Two processes on one scanner: only the last one to close stops the stream, also when the
// other one was killed while holding it.
#include "scancore/driver/tests/sim_support.h"

#include "scancore/driver/device_session.h"
#include "scancore/driver/process_count.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace scantest;

namespace {

class Holder {
public:
    Holder() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "scancore_sim_holder").string();
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = fdopen(in[1], "w");
        fromChild_ = fdopen(out[0], "r");
    }
    ~Holder() {
        if (toChild_)
            fclose(toChild_);
        if (fromChild_)
            fclose(fromChild_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string line() {
        char buffer[64] = {};
        if (!fromChild_ || !fgets(buffer, sizeof buffer, fromChild_))
            return {};
        return buffer;
    }
    // Asks the holder to close; its count of stop-streaming requests.
    int close() {
        std::fputs("close\n", toChild_);
        std::fflush(toChild_);
        int stops = -1;
        std::sscanf(line().c_str(), "stops %d", &stops);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return stops;
    }
    void killHard() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FILE* toChild_ = nullptr;
    FILE* fromChild_ = nullptr;
};

class TwoProcesses : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        static int run = 0;
        setenv("VIDAZO_SCANSIM_SESSION", ("count-" + std::to_string(getpid()) + "-" + std::to_string(++run)).c_str(), 1);
    }
    void TearDown() override {
        SimTest::TearDown();
        unsetenv("VIDAZO_SCANSIM_SESSION");
    }
};

} // namespace

TEST_F(TwoProcesses, FirstToCloseLeavesTheStreamToTheSecond) {
    Holder other;
    ASSERT_EQ(other.line(), "ready\n");
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    EXPECT_EQ(scancore::session().processCount.count(), 2);
    ASSERT_EQ(LIVESCAN_Close(), 1);
    EXPECT_EQ(scansim::requestCount(177), 0) << "the other process still uses the scanner";
    EXPECT_EQ(other.close(), 1) << "the last one stops it";
}

TEST_F(TwoProcesses, AKilledHolderDoesNotKeepTheStreamRunning) {
    Holder other;
    ASSERT_EQ(other.line(), "ready\n");
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    other.killHard();
    ASSERT_EQ(LIVESCAN_Close(), 1);
    EXPECT_EQ(scansim::requestCount(177), 1);
    EXPECT_FALSE(scansim::streaming());

    // The count the killed process left behind was mended: a new pair starts from zero.
    ASSERT_EQ(LIVESCAN_Init(), 1);
    ASSERT_EQ(LIVESCAN_BeginCapture(0), 1);
    EXPECT_EQ(scancore::session().processCount.count(), 1);
}

TEST_F(TwoProcesses, ASecondCreatorDoesNotWipeTheCount) {
    const std::string name = "vidazo-count-test-" + std::to_string(getpid());
    scancore::ProcessCount a, b;
    ASSERT_TRUE(a.attach(name));
    ASSERT_TRUE(b.attach(name));
    EXPECT_EQ(a.count(), 2);
    int stops = 0;
    b.detach([&] { ++stops; });
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(a.count(), 1);
    a.detach([&] { ++stops; });
    EXPECT_EQ(stops, 1);
    vz::SharedSegment::remove(name);
}
