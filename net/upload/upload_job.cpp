#include "net/upload/upload_job.h"

#include <chrono>

namespace vz::net {

bool uploadConfirmed(long status, const std::string& reply)
{
    if (status < 200 || status > 299)
        return false;
    const std::size_t start = reply.find_first_not_of(" \t\r\n");
    return start != std::string::npos && reply.compare(start, 3, "<OK") == 0;
}

UploadJob::~UploadJob()
{
    // The uploader clears its cancel flag as a post starts: ask until the worker is done.
    while (worker_.joinable() && stage_ != Stage::Done) {
        cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    wait();
}

void UploadJob::start(UploadRequest request)
{
    wait();
    request_ = std::move(request);
    outcome_ = {};
    cancel_ = 0;
    stage_ = Stage::Zipping;
    worker_ = std::thread([this] { run(); });
}

void UploadJob::cancel()
{
    cancel_ = 1;
    upload_.Cancel();
}

void UploadJob::wait()
{
    if (worker_.joinable())
        worker_.join();
}

void UploadJob::run()
{
    RecordArchive archive;
    std::string reason;
    // Also the name the archive is sent under ("fn").
    const std::string name = recordArchiveName(request_.id, request_.name);
    if (!archive.make(request_.workFolder, name, reason, &cancel_)) {
        outcome_.zipFailed = !cancel_;
        outcome_.message = reason;
        stage_ = Stage::Done;
        return;
    }
    upload_.AddField("fn", name);
    upload_.AddFile("upfile", archive.path());
    upload_.SetServer(request_.host, "/updangan.asp", request_.port);
    stage_ = Stage::Uploading;
    // Post clears the uploader's cancel flag as it starts: a cancel that came
    // before must still hold.
    const bool sent = !cancel_ && upload_.Send();
    // A post refused by the server's status still carried the whole archive.
    const bool answered = sent || upload_.HttpStatus() != 0;
    if (!answered) {
        outcome_.message = cancel_ ? std::string("取消上传") : upload_.ErrorText();
    } else if (sent && uploadConfirmed(upload_.HttpStatus(), upload_.ResponseText())) {
        outcome_.confirmed = true;
    } else {
        outcome_.message = "上传完成，但是服务端出现错误!";
    }
    archive.remove();
    stage_ = Stage::Done;
}

} // namespace vz::net
