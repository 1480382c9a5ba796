#include "platform/shared_segment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace vz {
namespace {

// The process count kept by the scanner driver, in small.
struct Users {
    int count;
};

int attach(SharedSegment& seg) {
    SharedSegment::Guard g(seg);
    return ++static_cast<Users*>(seg.data())->count;
}

int detach(SharedSegment& seg) {
    SharedSegment::Guard g(seg);
    return --static_cast<Users*>(seg.data())->count;
}

class PlatformSharedSegment : public ::testing::Test {
protected:
    void TearDown() override { SharedSegment::remove(name_); }
    const std::string name_ = "platform test " + std::to_string(::getpid()) + " " +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

void sendInt(int fd, int v) { ASSERT_EQ(::write(fd, &v, sizeof v), static_cast<ssize_t>(sizeof v)); }

int receiveInt(int fd) {
    int v = -1000;
    return ::read(fd, &v, sizeof v) == static_cast<ssize_t>(sizeof v) ? v : -1000;
}

TEST_F(PlatformSharedSegment, TwoProcessesSeeTheCountAndTheLastOneOutSeesZero) {
    std::string error;
    auto seg = SharedSegment::open(name_, sizeof(Users), &error);
    ASSERT_TRUE(seg) << error;
    EXPECT_TRUE(seg->created());
    EXPECT_EQ(attach(*seg), 1);

    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto mine = SharedSegment::open(name_, sizeof(Users));
        if (!mine)
            ::_exit(2);
        int v = mine->created() ? 1 : 0;
        (void)::write(toParent[1], &v, sizeof v);
        v = attach(*mine);
        (void)::write(toParent[1], &v, sizeof v);
        if (::read(toChild[0], &v, sizeof v) != sizeof v)
            ::_exit(3);
        v = detach(*mine);
        (void)::write(toParent[1], &v, sizeof v);
        if (v == 0)
            SharedSegment::remove(name_);
        ::_exit(0);
    }
    EXPECT_EQ(receiveInt(toParent[0]), 0);  // the child attached, it did not create
    EXPECT_EQ(receiveInt(toParent[0]), 2);  // the child counts both
    {
        SharedSegment::Guard g(*seg);
        EXPECT_EQ(static_cast<Users*>(seg->data())->count, 2);  // and so does the parent
    }
    EXPECT_EQ(detach(*seg), 1);  // the parent leaves first: someone is still there
    sendInt(toChild[1], 1);
    EXPECT_EQ(receiveInt(toParent[0]), 0);  // the child is the last one out
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The last one removed the name: the next user starts afresh.
    seg.reset();
    auto fresh = SharedSegment::open(name_, sizeof(Users));
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->created());
    EXPECT_EQ(static_cast<Users*>(fresh->data())->count, 0);
}

TEST_F(PlatformSharedSegment, LockOfADeadOwnerIsRecovered) {
    auto seg = SharedSegment::open(name_, sizeof(Users));
    ASSERT_TRUE(seg);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto mine = SharedSegment::open(name_, sizeof(Users));
        if (!mine || mine->lock() != SharedSegment::LockResult::Acquired)
            ::_exit(2);
        static_cast<Users*>(mine->data())->count = 7;
        ::_exit(0);  // dies holding the lock
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(seg->lock(), SharedSegment::LockResult::OwnerDied);
    EXPECT_EQ(static_cast<Users*>(seg->data())->count, 7);
    seg->unlock();
    EXPECT_EQ(seg->lock(), SharedSegment::LockResult::Acquired);
    seg->unlock();
}

TEST_F(PlatformSharedSegment, AttachersShareTheDataAndItsSize) {
    auto first = SharedSegment::open(name_, 64);
    ASSERT_TRUE(first);
    const std::vector<char> zeros(64, 0);
    EXPECT_EQ(std::memcmp(first->data(), zeros.data(), 64), 0);
    std::strcpy(static_cast<char*>(first->data()), "scanner 1");

    auto smaller = SharedSegment::open(name_, 16);
    ASSERT_TRUE(smaller);
    EXPECT_FALSE(smaller->created());
    EXPECT_EQ(smaller->size(), 64u);
    EXPECT_STREQ(static_cast<char*>(smaller->data()), "scanner 1");

    std::string error;
    EXPECT_EQ(SharedSegment::open(name_, 65, &error), nullptr);
    EXPECT_NE(error.find("smaller"), std::string::npos) << error;

    // The lock is recursive within one thread, like the named mutex it replaces.
    SharedSegment::Guard outer(*first);
    SharedSegment::Guard inner(*smaller);
    EXPECT_EQ(inner.result(), SharedSegment::LockResult::Acquired);
}

TEST_F(PlatformSharedSegment, NamesAreSeparateAndRemovable) {
    auto a = SharedSegment::open(name_ + " a/b", 8);
    auto b = SharedSegment::open(name_ + " a_c", 8);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->created());
    EXPECT_TRUE(b->created());
    *static_cast<char*>(a->data()) = 'x';
    EXPECT_EQ(*static_cast<char*>(b->data()), 0);
    EXPECT_TRUE(SharedSegment::remove(name_ + " a/b"));
    EXPECT_FALSE(SharedSegment::remove(name_ + " a/b"));
    EXPECT_TRUE(SharedSegment::remove(name_ + " a_c"));
    EXPECT_EQ(*static_cast<char*>(a->data()), 'x');  // still mapped after removal
}

} // namespace
} // namespace vz
