// One running program per work folder: the folder itself is locked for as long
// as the lock lives, and the system drops the lock when the process ends, however
// it ends. Files in the folder may come and go without loosening it.
#pragma once

#include <filesystem>
#include <string>

namespace vz {

class InstanceLock {
public:
    explicit InstanceLock(const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Why the lock is not held: another instance, or the folder could not be opened.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace vz
