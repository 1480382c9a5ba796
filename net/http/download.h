// Downloading one file over the socket client, as the download dialog runs it in
// its worker thread; the dialog reads the percentage and sets the cancel flag.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace vz::http {

struct UrlParts {
    std::string scheme, host, path;  // path percent-encoded, at least "/"
    int port = 80;
};
// Splits "scheme://host[:port][/path]"; false when there is no host or the port is bad.
bool SplitUrl(const std::string& url, UrlParts& parts);

struct DownloadResult {
    bool success = false;
    std::string message;  // empty on success
};

// The whole of one download may take this long; the user can cancel sooner.
constexpr int kDownloadDeadlineMs = 30 * 60 * 1000;

// Fetches the whole file (no Range) into localPath. The file is written under a
// temporary name beside it and renamed when complete, so a failed download never
// leaves a partial file under the final name. Every wait for the server ends
// after receiveTimeoutMs, the whole download after deadlineMs, and a cancel
// ends it within a tenth of a second at any stage.
DownloadResult DownloadToFile(const std::string& url, const std::string& localPath, std::atomic<int>& percentage,
                              const std::atomic<bool>& cancel, int receiveTimeoutMs = 10000,
                              int deadlineMs = kDownloadDeadlineMs);

// One download on its own thread.
class DownloadJob {
public:
    DownloadJob() = default;
    ~DownloadJob();  // cancels and joins
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    void start(const std::string& url, const std::string& localPath, int receiveTimeoutMs = 10000,
               int deadlineMs = kDownloadDeadlineMs);
    void cancel() { cancel_ = true; }
    bool running() const { return running_; }
    int percentage() const { return percentage_; }
    // Valid once running() is false.
    DownloadResult result() const { return result_; }
    void wait();

private:
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> percentage_{0};
    DownloadResult result_;
};

}  // namespace vz::http
