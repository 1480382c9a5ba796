// One record upload on a worker thread: the work folder is zipped into a private
// archive, posted with the caller's uploader (which already holds the agent
// fields) and removed again. The progress dialog polls it and may cancel it.
#pragma once

#include "net/http/http_upload.h"
#include "net/upload/record_archive.h"

#include <atomic>
#include <string>
#include <thread>

namespace vz::net {

struct UploadRequest {
    std::string workFolder;  // the plain copy of the record
    std::string id;          // the record number
    std::string name;        // the person's name
    std::string host;
    unsigned port = 80;
};

struct UploadOutcome {
    bool zipFailed = false;  // `message` is then the zip writer's reason
    bool confirmed = false;  // the server answered 2xx with "<OK"
    std::string message;     // why not, for the operator
};

class UploadJob {
public:
    enum class Stage { Idle, Zipping, Uploading, Done };

    explicit UploadJob(CHttpUpload& upload) : upload_(upload) {}
    ~UploadJob();  // cancels and joins
    UploadJob(const UploadJob&) = delete;
    UploadJob& operator=(const UploadJob&) = delete;

    void start(UploadRequest request);
    void cancel();
    Stage stage() const { return stage_; }
    bool running() const { return stage_ == Stage::Zipping || stage_ == Stage::Uploading; }
    int progress() const { return upload_.GetProgress(); }
    // Joins the worker; the outcome is valid once the stage is Done.
    void wait();
    const UploadOutcome& outcome() const { return outcome_; }

private:
    void run();

    CHttpUpload& upload_;
    UploadRequest request_;
    std::thread worker_;
    std::atomic<Stage> stage_{Stage::Idle};
    std::atomic<int> cancel_{0};
    UploadOutcome outcome_;
};

// The server's confirmation: a 2xx status and a reply that begins with "<OK"
// (blanks and line breaks before it allowed).
bool uploadConfirmed(long status, const std::string& reply);

} // namespace vz::net
