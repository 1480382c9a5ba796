#include "net/http/http_request.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>
#include <vector>

namespace vz::http {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

std::atomic<long> connectTimeout{60};
std::atomic<long> stallTimeout{60};
std::atomic<long> totalTimeout{kDefaultTotalSeconds};
// Below this rate for the stall time a transfer counts as stalled: a server
// sending a byte or two a second is as good as silent.
constexpr long kLowSpeedBytesPerSecond = 64;

struct Transfer {
    const HttpRequest::BodySource* body;
    const HttpRequest::ReplySink* sink;
    const std::atomic<int>* abort;
    bool abandoned = false;
    std::size_t replied = 0;
    bool tooLong = false;
};

int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->abort && *t->abort ? 1 : 0;
}

size_t ReadBody(char* buf, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    long n = (*t->body)(buf, size * count);
    if (n < 0) {
        t->abandoned = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(n);
}

size_t WriteReply(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (n > kReplyLimit - t->replied) {
        t->tooLong = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->replied += n;
    (*t->sink)(data, n);
    return n;
}

}  // namespace

void setRequestTimeouts(long connectSeconds, long stallSeconds, long totalSeconds) {
    connectTimeout = connectSeconds;
    stallTimeout = stallSeconds;
    totalTimeout = totalSeconds;
}

HttpRequest::HttpRequest(std::string agent, std::string host, unsigned port, std::string verb, std::string path)
    : agent_(std::move(agent)), host_(std::move(host)), verb_(std::move(verb)), path_(std::move(path)), port_(port) {}

void HttpRequest::addHeadersIfNew(const std::string& lines) {
    static const char* const carried[] = {"host", "user-agent", "accept", "content-length"};
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find("\r\n", start);
        std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? lines.size() : end + 2;
        auto colon = line.find(':');
        if (line.empty() || colon == std::string::npos) continue;
        std::string name = Lower(line.substr(0, colon));
        bool known = false;
        for (const char* c : carried) known = known || name == c;
        if (known || Lower(headers_).find("\n" + name + ":") != std::string::npos ||
            Lower(headers_).rfind(name + ":", 0) == 0)
            continue;
        headers_ += line + "\r\n";
    }
}

bool HttpRequest::send(std::uint64_t contentLength, const BodySource& body, const ReplySink& sink) {
    GlobalInit();
    error_.clear();
    status_ = 0;
    CURL* curl = curl_easy_init();
    if (!curl) {
        error_ = "cannot start an HTTP session";
        return false;
    }
    std::string path = path_.empty() || path_[0] != '/' ? "/" + path_ : path_;
    std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
    std::string url = "http://" + host + ":" + std::to_string(port_) + path;

    curl_slist* list = nullptr;
    std::size_t start = 0;
    while (start < headers_.size()) {
        std::size_t end = headers_.find("\r\n", start);
        list = curl_slist_append(list, headers_.substr(start, end - start).c_str());
        start = end + 2;
    }
    list = curl_slist_append(list, "Expect:");  // the body follows at once, as it did before

    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer{&body, &sink, abort_};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent_.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb_.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(contentLength));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout.load());
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallTimeout.load());
    const auto bodySeconds = long(contentLength / kSlowestUplinkBytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, totalTimeout.load() + bodySeconds);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
    if (transfer.tooLong)
        error_ = "the reply is longer than " + std::to_string(kReplyLimit) + " bytes";
    else if (rc != CURLE_OK)
        error_ = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK;
}

}  // namespace vz::http
