#include "net/http/http_upload.h"

#include "net/http/http_request.h"
#include "platform/text.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr const char* kRequestHeaderFormat =
    "Content-Type: multipart/form-data; boundary=%s\r\n"
    "User-Agent: (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.3) Gecko/20100401 Firefox/3.6.3\r\n";
constexpr std::size_t kChunk = 4096;
constexpr auto kPause = std::chrono::milliseconds(20);
constexpr std::size_t kErrorCapacity = 259;

// A quote or line break would end the quoted name early and let the rest pose
// as part headers: they go as %22, %0D and %0A, as browsers send them.
std::string QuotedParameter(const std::string& utf8) {
    std::string gbk = vz::utf8ToGbk(utf8), out;
    for (char c : gbk) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out;
}

// What one Post streams, in order: the text block, then per file its header,
// its bytes and CRLF, then the closing. Runs inside the HTTP client's read calls.
class BodyStream {
public:
    BodyStream(std::string text, const std::vector<PostArea>& files, const std::vector<long long>& sizes,
               std::string closing, long long bodyLength, std::atomic<int>& progress, std::atomic<int>& cancel)
        : text_(std::move(text)), files_(files), sizes_(sizes), closing_(std::move(closing)),
          bodyLength_(bodyLength), progress_(progress), cancel_(cancel) {}
    ~BodyStream() {
        if (file_) std::fclose(file_);
    }

    std::string failure;  // the error text when the stream was abandoned
    bool failedToOpen = false;

    long next(char* buf, std::size_t cap) {
        for (;;) {
            if (!pending_.empty()) {
                std::size_t n = std::min(cap, pending_.size() - pendingAt_);
                std::memcpy(buf, pending_.data() + pendingAt_, n);
                pendingAt_ += n;
                if (pendingAt_ == pending_.size()) {
                    pending_.clear();
                    pendingAt_ = 0;
                }
                return long(n);
            }
            switch (stage_) {
            case Stage::Text:
                queue(text_);
                stage_ = Stage::FileHeader;
                break;
            case Stage::FileHeader:
                if (index_ == files_.size()) {
                    queue(closing_);
                    stage_ = Stage::Done;
                    break;
                }
                if (cancel_) return abandon("取消上传");
                queue(files_[index_].header);
                stage_ = Stage::FileOpen;
                break;
            case Stage::FileOpen:
                file_ = std::fopen(files_[index_].value.c_str(), "rb");
                if (!file_) {
                    progress_ = -1;
                    failedToOpen = true;
                    return abandon("打开文件失败" + files_[index_].value);
                }
                left_ = sizes_[index_];
                stage_ = Stage::FileData;
                break;
            case Stage::FileData: {
                if (cancel_) return abandon("取消上传");
                // Exactly the size the length was built from, however the file changes.
                std::size_t want = std::size_t(std::min<long long>(std::min(cap, kChunk), left_));
                std::size_t got = want ? std::fread(buf, 1, want, file_) : 0;
                if (got < want) return abandon("读取文件失败" + files_[index_].value);
                left_ -= (long long)got;
                sent_ += (long long)got;
                progress_ = bodyLength_ > 0 ? int(sent_ * 100 / bodyLength_) : 0;
                std::this_thread::sleep_for(kPause);
                if (got == 0) {
                    std::fclose(file_);
                    file_ = nullptr;
                    queue("\r\n");
                    ++index_;
                    stage_ = Stage::FileHeader;
                    break;
                }
                return long(got);
            }
            case Stage::Done:
                return 0;
            }
        }
    }

private:
    enum class Stage { Text, FileHeader, FileOpen, FileData, Done };
    void queue(const std::string& s) {
        pending_ = s;
        pendingAt_ = 0;
    }
    long abandon(std::string text) {
        failure = std::move(text);
        return -1;
    }

    std::string text_;
    const std::vector<PostArea>& files_;
    const std::vector<long long>& sizes_;
    std::string closing_;
    long long bodyLength_;
    std::atomic<int>& progress_;
    std::atomic<int>& cancel_;
    Stage stage_ = Stage::Text;
    std::size_t index_ = 0;
    std::FILE* file_ = nullptr;
    long long left_ = 0;
    long long sent_ = 0;
    std::string pending_;
    std::size_t pendingAt_ = 0;
};

}  // namespace

int CHttpUpload::AddField(const std::string& name, const std::string& value) {
    fields_.push_back({name, value, {}});
    return 0;
}

int CHttpUpload::AddFile(const std::string& name, const std::string& path) {
    files_.push_back({name, path, {}});
    return 0;
}

void CHttpUpload::SetServer(const std::string& host, const std::string& path, unsigned port) {
    host_ = host;
    path_ = path;
    port_ = port;
}

bool CHttpUpload::Send() { return Post(host_, path_, port_); }

std::string CHttpUpload::BuildRequestHeaders() const {
    char text[512];
    std::snprintf(text, sizeof text, kRequestHeaderFormat, kBoundary);
    return text;
}

std::string CHttpUpload::BuildTextParts() const {
    std::string block;
    for (const auto& f : fields_) {
        block += std::string("--") + kBoundary + "\r\n";
        block += "Content-Disposition: form-data; name=\"" + QuotedParameter(f.name) + "\"\r\n";
        block += "\r\n";
        block += vz::utf8ToGbk(f.value) + "\r\n";
    }
    return block;
}

long long CHttpUpload::PrepareFileParts(std::string* failedPath) {
    long long total = 0;
    fileSizes_.clear();
    for (auto& f : files_) {
        f.header = std::string("--") + kBoundary + "\r\n";
        f.header += "Content-Disposition: form-data; name=\"" + QuotedParameter(f.name) + "\"; filename=\"" +
                    QuotedParameter(f.value) + "\"\r\n";
        f.header += "Content-Type: image/pjpeg\r\n";
        f.header += "\r\n";
        std::FILE* file = std::fopen(f.value.c_str(), "rb");
        struct stat st{};
        bool ok = file && ::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
        if (file) std::fclose(file);
        if (!ok) {
            if (failedPath) *failedPath = f.value;
            return -1;
        }
        fileSizes_.push_back(st.st_size);
        total += (long long)f.header.size() + st.st_size;
    }
    return total;
}

std::string CHttpUpload::BuildClosing() const { return std::string("--") + kBoundary + "--\r\n"; }

bool CHttpUpload::Post(const std::string& host, const std::string& path, unsigned port) {
    progress_ = 0;
    cancel_ = 0;
    error_.clear();
    status_ = 0;

    std::string text = BuildTextParts();
    std::string closing = BuildClosing();
    std::string failedPath;
    long long files = PrepareFileParts(&failedPath);
    if (files < 0) {
        progress_ = -1;
        error_ = "打开文件失败" + failedPath;
        return false;
    }
    // Each file part adds its CRLF after the bytes.
    long long bodyLength = (long long)text.size() + files + 2 * (long long)files_.size() + (long long)closing.size();

    BodyStream body(text, files_, fileSizes_, closing, bodyLength, progress_, cancel_);
    vz::http::HttpRequest request("vidazo", host, port & 0xffff, "POST", path);
    request.addHeadersIfNew(BuildRequestHeaders());
    request.setAbortFlag(&cancel_);
    std::string reply;
    bool ok = request.send(
        std::uint64_t(bodyLength), [&](char* buf, std::size_t cap) { return body.next(buf, cap); },
        [&](const char* data, std::size_t n) {
            // A NUL inside a piece ends what is kept of that piece.
            reply.append(data, strnlen(data, n));
        });
    if (!ok) {
        if (!body.failure.empty()) {
            error_ = body.failure;  // progress stays as it was (-1 for a file that would not open)
        } else if (cancel_) {
            error_ = "取消上传";  // cancelled while the reply was awaited
        } else {
            error_ = request.errorMessage().substr(0, kErrorCapacity);
            progress_ = 0;
        }
        return false;
    }
    status_ = request.status();
    response_ += reply;
    if (response_.rfind("\xEF\xBB\xBF", 0) == 0) response_.erase(0, 3);
    progress_ = 100;
    // The server took the whole body but refused it: its reply is kept for the caller.
    if (status_ < 200 || status_ > 299) {
        error_ = "HTTP status " + std::to_string(status_);
        return false;
    }
    return true;
}
