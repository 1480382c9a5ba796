#include "scancore/driver/process_count.h"

#include "platform/paths.h"

#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace scancore {
namespace {

std::int32_t& counter(vz::SharedSegment& segment) {
    return *static_cast<std::int32_t*>(segment.data());
}

int openLockFile(const std::string& name) {
    auto folder = vz::workFolder();
    if (!folder)
        return -1;
    std::string path = (*folder / (name + ".holders")).string();
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

} // namespace

ProcessCount::~ProcessCount() {
    if (lockFile_ >= 0)
        ::close(lockFile_);
}

bool ProcessCount::attach(const std::string& name) {
    if (segment_)
        return true;
    name_ = name;
    // The shared lock is taken before counting in, so a closing process that holds the
    // exclusive lock finishes stopping the stream before this one starts using it.
    lockFile_ = openLockFile(name);
    if (lockFile_ >= 0 && ::flock(lockFile_, LOCK_SH) != 0) {
        ::close(lockFile_);
        lockFile_ = -1;
    }
    segment_ = vz::SharedSegment::open(name, kSharedRecordBytes);
    if (!segment_) {
        if (lockFile_ >= 0)
            ::close(lockFile_);
        lockFile_ = -1;
        return false;
    }
    vz::SharedSegment::Guard guard(*segment_);
    ++counter(*segment_);
    return true;
}

void ProcessCount::detach(const std::function<void()>& whenLast) {
    if (!segment_)
        return;
    bool last;
    {
        vz::SharedSegment::Guard guard(*segment_);
        last = --counter(*segment_) < 1;
    }
    if (lockFile_ >= 0) {
        ::flock(lockFile_, LOCK_UN);
        last = ::flock(lockFile_, LOCK_EX | LOCK_NB) == 0;
        if (last) {
            // Holders that were killed never counted themselves out.
            vz::SharedSegment::Guard guard(*segment_);
            counter(*segment_) = 0;
        }
    }
    if (last && whenLast)
        whenLast();
    // No other holder can be between its lock and its attach now: the name can go.
    if (last && lockFile_ >= 0)
        vz::SharedSegment::remove(name_);
    if (lockFile_ >= 0) {
        ::close(lockFile_);  // drops the lock
        lockFile_ = -1;
    }
    segment_.reset();
}

int ProcessCount::count() const {
    if (!segment_)
        return 0;
    vz::SharedSegment::Guard guard(*segment_);
    return counter(*segment_);
}

} // namespace scancore
