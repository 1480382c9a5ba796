// The scanner's acquisition log "GBMSAPI_EX_LOG.log": emptied when an acquisition
// starts, one line per noted step. Written from the library's thread.
#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>

namespace vz::capture {

inline constexpr const char* kAcquisitionLogName = "GBMSAPI_EX_LOG.log";

class AcquisitionLog {
public:
    // An empty path keeps no log.
    explicit AcquisitionLog(std::filesystem::path file) : file_(std::move(file)) {}
    // The log's place in the per-user data folder; empty when that folder is unusable.
    static std::filesystem::path defaultFile();

    void clear();
    void append(std::string_view line);
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

} // namespace vz::capture
