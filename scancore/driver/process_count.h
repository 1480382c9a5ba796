// The count of processes holding the scanner, shared between processes, so that only the
// last one to close stops the stream. Each holder keeps a shared lock on a lock file beside
// the count: the kernel drops the lock of a killed holder, and the one that can take the
// lock exclusively is the last user whatever the count says.
#pragma once

#include "platform/shared_segment.h"

#include <functional>
#include <memory>
#include <string>

namespace scancore {

inline constexpr std::size_t kSharedRecordBytes = 193;

class ProcessCount {
public:
    ProcessCount() = default;
    ~ProcessCount();
    ProcessCount(const ProcessCount&) = delete;
    ProcessCount& operator=(const ProcessCount&) = delete;

    bool attached() const { return segment_ != nullptr; }
    // Creates or opens the shared record `name` and counts this process in.
    bool attach(const std::string& name);
    // Counts this process out; runs `whenLast` (while no other process can attach) when
    // no other holder is left. Does nothing when not attached.
    void detach(const std::function<void()>& whenLast);
    // The count as stored (for diagnostics and tests).
    int count() const;

private:
    std::string name_;
    std::unique_ptr<vz::SharedSegment> segment_;
    int lockFile_ = -1;
};

} // namespace scancore
