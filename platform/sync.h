// Events, locks and threads with the behaviour our code was written against:
// auto and manual reset events with timed waits, a recursive lock with
// try-lock, and threads that stop when asked (there is no forced termination).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vz {

inline constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

class Event {
public:
    enum class Reset { Auto, Manual };
    explicit Event(Reset reset = Reset::Auto, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Auto reset: releases one waiter (or the next one to wait) and clears
    // itself. Manual reset: releases every waiter until reset().
    void set();
    void reset();
    // True when the event was set within `timeout`; kWaitForever waits forever.
    bool wait(std::chrono::milliseconds timeout);
    void wait() { wait(kWaitForever); }
    bool isSet() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    const Reset reset_;
    bool set_;
};

// Recursive like a critical section: the owning thread may lock it again.
class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }
    // BasicLockable / Lockable names, so std::lock_guard and std::unique_lock work.
    bool try_lock() { return tryLock(); }

private:
    std::recursive_mutex mutex_;
};

class LockGuard {
public:
    explicit LockGuard(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~LockGuard() { lock_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& lock_;
};

class Thread {
public:
    enum class Priority { Normal, AboveNormal, Highest };

    Thread() = default;
    // Asks the thread to stop and waits for it: a running thread is never
    // left behind with freed state.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body`, which should return soon after its token says stop.
    // The priority is applied where the system allows it (raising it needs
    // privileges); false when a thread of this object still runs or none could start.
    bool start(std::function<void(std::stop_token)> body, Priority priority = Priority::Normal);
    void requestStop();
    bool stopRequested() const;
    // True while a started thread has not returned from its body.
    bool running() const;
    // Waits for the body to return.
    void join();
    // True when the thread was joined within `timeout` (or none was running).
    bool joinFor(std::chrono::milliseconds timeout);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::jthread thread_;
};

} // namespace vz
