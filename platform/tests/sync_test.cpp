#include "platform/sync.h"

#include "platform/clock.h"
#include "platform/language.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace vz {
namespace {

using namespace std::chrono_literals;

TEST(PlatformEvent, AutoResetReleasesOneWaitThenClears) {
    Event e(Event::Reset::Auto);
    EXPECT_FALSE(e.wait(10ms));
    e.set();
    EXPECT_TRUE(e.isSet());
    EXPECT_TRUE(e.wait(0ms));
    EXPECT_FALSE(e.isSet());
    EXPECT_FALSE(e.wait(10ms));

    Event initially(Event::Reset::Auto, true);
    EXPECT_TRUE(initially.wait(0ms));
    EXPECT_FALSE(initially.wait(0ms));
}

TEST(PlatformEvent, ManualResetStaysSetUntilReset) {
    Event e(Event::Reset::Manual);
    e.set();
    EXPECT_TRUE(e.wait(0ms));
    EXPECT_TRUE(e.wait(0ms));
    e.reset();
    EXPECT_FALSE(e.wait(10ms));
}

// One set of an auto-reset event wakes exactly one of several waiters; a
// manual-reset event wakes them all.
TEST(PlatformEvent, WakesOneOrAllWaiters) {
    for (auto reset : {Event::Reset::Auto, Event::Reset::Manual}) {
        Event e(reset);
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i)
            waiters.emplace_back([&] {
                if (e.wait(400ms))
                    ++woken;
            });
        std::this_thread::sleep_for(50ms);
        e.set();
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(woken.load(), reset == Event::Reset::Auto ? 1 : 4);
    }
}

TEST(PlatformEvent, InfiniteWaitReturnsWhenSetFromAnotherThread) {
    Event e;
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        e.set();
    });
    EXPECT_TRUE(e.wait(kWaitForever));
    setter.join();
    EXPECT_FALSE(e.isSet());  // the wait took it
}

TEST(PlatformLock, IsRecursiveAndTryLockFailsFromAnotherThread) {
    Lock lock;
    lock.lock();
    ASSERT_TRUE(lock.tryLock());  // same thread again
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = lock.tryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    lock.unlock();
    std::thread([&] { otherGotIt = lock.tryLock(); }).join();
    EXPECT_FALSE(otherGotIt);  // still held once
    lock.unlock();
    std::thread([&] {
        otherGotIt = lock.tryLock();
        if (otherGotIt)
            lock.unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(PlatformLock, GuardSerialisesThreads) {
    Lock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                LockGuard g(lock);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(PlatformThread, StopsWhenAskedAndJoins) {
    for (auto priority : {Thread::Priority::Normal, Thread::Priority::AboveNormal, Thread::Priority::Highest}) {
        Thread t;
        std::atomic<int> loops{0};
        ASSERT_TRUE(t.start([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                ++loops;
                std::this_thread::sleep_for(1ms);
            }
        }, priority));
        EXPECT_TRUE(t.running());
        EXPECT_FALSE(t.joinFor(20ms));  // still looping
        t.requestStop();
        EXPECT_TRUE(t.stopRequested());
        EXPECT_TRUE(t.joinFor(2000ms));
        EXPECT_FALSE(t.running());
        EXPECT_GT(loops.load(), 0);
    }
}

TEST(PlatformThread, PriorityHintRaisesTheThreadWhereAllowed) {
    const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    const std::pair<Thread::Priority, int> cases[] = {
        {Thread::Priority::Normal, base}, {Thread::Priority::AboveNormal, -5}, {Thread::Priority::Highest, -10}};
    for (const auto& [priority, expected] : cases) {
        Thread t;
        std::atomic<int> seen{1000};
        ASSERT_TRUE(t.start([&](std::stop_token) {
            seen = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        }, priority));
        t.join();
        if (::geteuid() == 0 || priority == Thread::Priority::Normal)
            EXPECT_EQ(seen.load(), expected);
        else
            EXPECT_LE(seen.load(), base);  // without the privilege it stays as it was
    }
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))), base);  // the caller is untouched
}

TEST(PlatformThread, StartsOnlyOneAtATimeAndCanRestart) {
    Thread t;
    Event release(Event::Reset::Manual);
    std::atomic<int> runs{0};
    auto body = [&](std::stop_token) {
        ++runs;
        release.wait();
    };
    ASSERT_TRUE(t.start(body));
    EXPECT_FALSE(t.start(body));
    release.set();
    t.join();
    ASSERT_TRUE(t.start(body));
    t.join();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_TRUE(t.joinFor(0ms));
}

TEST(PlatformThread, DestructorStopsAndWaitsForTheBody) {
    std::atomic<bool> finished{false};
    {
        Thread t;
        t.start([&](std::stop_token stop) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(20ms);  // still using our state
            finished = true;
        });
    }
    EXPECT_TRUE(finished.load());
}

TEST(PlatformClock, CountsForwardInStep) {
    const auto ms0 = steadyMilliseconds();
    const auto us0 = steadyMicroseconds();
    const auto tick0 = tickCount();
    std::this_thread::sleep_for(30ms);
    EXPECT_GE(steadyMilliseconds() - ms0, 30);
    EXPECT_GE(steadyMicroseconds() - us0, 30000);
    EXPECT_GE(static_cast<std::uint32_t>(tickCount() - tick0), 30u);
}

TEST(PlatformLanguage, FirstSetVariableDecides) {
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        bool chinese;
    };
    const Case cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", true},
        {nullptr, nullptr, "zh_CN", true},
        {nullptr, nullptr, "zh_TW.UTF-8", false},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, nullptr, false},
        {"en_US.UTF-8", nullptr, "zh_CN.UTF-8", false},
        {"zh_CN.GBK", "en_US", "en_US", true},
        {nullptr, "zh_CN.UTF-8", "C", true},
        {"", "", "zh_CN.UTF-8", true},  // empty counts as not set
        {"C", "zh_CN.UTF-8", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageIsChinesePrc(c.lcAll, c.lcMessages, c.lang), c.chinese)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

} // namespace
} // namespace vz
