// One POST of a multipart form (text fields, then files) to the web service,
// streamed with a progress percentage and a cancel flag; the reply body is kept
// as text. A reply whose status is not 2xx makes the post fail. Names, values and paths are UTF-8 here and go on the wire as GBK.
#pragma once

#include <atomic>
#include <string>
#include <vector>

struct PostArea {
    std::string name;
    std::string value;   // the text, or the local path of a file part
    std::string header;  // prepared part header of a file part (GBK)
};

class CHttpUpload {
public:
    static constexpr const char* kBoundary = "7b4a6d158c9";

    CHttpUpload() = default;
    CHttpUpload(const CHttpUpload&) = delete;
    CHttpUpload& operator=(const CHttpUpload&) = delete;

    int AddField(const std::string& name, const std::string& value);
    int AddFile(const std::string& name, const std::string& path);
    void SetServer(const std::string& host, const std::string& path, unsigned port);
    bool Send();
    bool Post(const std::string& host, const std::string& path, unsigned port);
    void Cancel() { cancel_ = 1; }  // from any thread
    int GetProgress() const { return progress_; }

    // Read after Post or Send has returned.
    const std::string& ResponseText() const { return response_; }
    const std::string& ErrorText() const { return error_; }
    // The status code of the last reply that came whole (0 when none did); a
    // failed post with a status here was refused by the server.
    long HttpStatus() const { return status_; }

    std::string BuildRequestHeaders() const;
    std::string BuildTextParts() const;
    // Builds each file part's header; the summed length of headers and file
    // sizes, or -1 when a file cannot be opened (its path in failedPath).
    long long PrepareFileParts(std::string* failedPath = nullptr);
    std::string BuildClosing() const;

private:
    std::vector<PostArea> fields_;
    std::vector<PostArea> files_;
    std::vector<long long> fileSizes_;
    std::string host_, path_;
    unsigned port_ = 0;
    std::atomic<int> progress_{0};
    std::atomic<int> cancel_{0};
    std::string response_;
    std::string error_;
    long status_ = 0;
};
