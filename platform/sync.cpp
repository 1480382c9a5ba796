#include "platform/sync.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vz {
namespace {

// Waits this long or longer are waits without end (and would overflow a deadline).
bool isForever(std::chrono::milliseconds timeout) { return timeout >= std::chrono::hours(24 * 365 * 100); }

} // namespace

Event::Event(Reset reset, bool initiallySet) : reset_(reset), set_(initiallySet) {}

void Event::set() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        set_ = true;
    }
    if (reset_ == Reset::Manual)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::reset() {
    std::lock_guard<std::mutex> g(mutex_);
    set_ = false;
}

bool Event::wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(mutex_);
    if (isForever(timeout)) {
        cv_.wait(g, [this] { return set_; });
    } else if (!cv_.wait_until(g, std::chrono::steady_clock::now() + timeout, [this] { return set_; })) {
        return false;
    }
    if (reset_ == Reset::Auto)
        set_ = false;
    return true;
}

bool Event::isSet() const {
    std::lock_guard<std::mutex> g(mutex_);
    return set_;
}

struct Thread::State {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

namespace {

// Linux gives each thread its own nice value. Raising it needs privileges;
// without them the thread simply runs at normal priority.
void applyPriority(Thread::Priority priority) {
    int nice = priority == Thread::Priority::Highest ? -10 : priority == Thread::Priority::AboveNormal ? -5 : 0;
    if (nice != 0)
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice);
}

} // namespace

Thread::~Thread() {
    requestStop();
    join();
}

bool Thread::start(std::function<void(std::stop_token)> body, Priority priority) {
    if (running())
        return false;
    if (thread_.joinable())
        thread_.join();
    auto state = std::make_shared<State>();
    try {
        thread_ = std::jthread([state, body = std::move(body), priority](std::stop_token token) {
            applyPriority(priority);
            body(token);
            std::lock_guard<std::mutex> g(state->mutex);
            state->done = true;
            state->cv.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    state_ = std::move(state);
    return true;
}

void Thread::requestStop() {
    if (thread_.joinable())
        thread_.request_stop();
}

bool Thread::stopRequested() const { return thread_.get_stop_token().stop_requested(); }

bool Thread::running() const {
    if (!state_)
        return false;
    std::lock_guard<std::mutex> g(state_->mutex);
    return !state_->done;
}

void Thread::join() {
    if (thread_.joinable())
        thread_.join();
}

bool Thread::joinFor(std::chrono::milliseconds timeout) {
    if (!thread_.joinable())
        return true;
    if (isForever(timeout)) {
        join();
        return true;
    }
    {
        std::unique_lock<std::mutex> g(state_->mutex);
        if (!state_->cv.wait_for(g, timeout, [this] { return state_->done; }))
            return false;
    }
    thread_.join();
    return true;
}

} // namespace vz
