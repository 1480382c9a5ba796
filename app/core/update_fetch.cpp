#include "app/core/update_fetch.h"

#include "net/http/download.h"

#include <curl/curl.h>

#include <mutex>

namespace vz::app {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL* curl = nullptr;
    const FetchSink* sink = nullptr;
    const FetchLimits* limits = nullptr;
    std::uint64_t received = 0;
    std::string refusal;  // why the write callback ended the transfer
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        t->refusal = "HTTP status " + std::to_string(status);
        return 0;
    }
    curl_off_t announced = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced < 0) {
        t->refusal = "the reply has no Content-Length";
        return 0;
    }
    if (t->received + n > t->limits->maxBytes) {
        t->refusal = "the reply is larger than " + std::to_string(t->limits->maxBytes) + " bytes";
        return 0;
    }
    t->received += n;
    if (!(*t->sink)(data, n)) {
        t->refusal = "the reply could not be stored";
        return 0;
    }
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* t = static_cast<Transfer*>(user);
    return t->limits->stop && t->limits->stop->load() ? 1 : 0;
}

} // namespace

FetchResult fetchToSink(const std::string& url, const std::string& objectPath, const FetchSink& sink,
                        const FetchLimits& limits)
{
    FetchResult result;
    vz::http::UrlParts parts;
    if (!vz::http::SplitUrl(url, parts) || (parts.scheme != "http" && parts.scheme != "https") ||
        objectPath.empty() || objectPath[0] != '/') {
        result.error = "bad address " + url + objectPath;
        return result;
    }
    const std::string host = parts.host.find(':') != std::string::npos ? "[" + parts.host + "]" : parts.host;
    const std::string target = parts.scheme + "://" + host + ":" + std::to_string(parts.port) + objectPath;

    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "cannot start an HTTP session";
        return result;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer;
    transfer.curl = curl;
    transfer.sink = &sink;
    transfer.limits = &limits;
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "MfcHttp");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.extraCaFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, limits.extraCaFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t announced = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK) {
        result.error = !transfer.refusal.empty() ? transfer.refusal
                       : errorBuffer[0]           ? std::string(errorBuffer)
                                                  : std::string(curl_easy_strerror(rc));
    } else if (result.status != 200) {
        result.error = "HTTP status " + std::to_string(result.status);
    } else if (announced < 0) {
        result.error = "the reply has no Content-Length";
    } else if (static_cast<std::uint64_t>(announced) != transfer.received) {
        result.error = "the reply ended after " + std::to_string(transfer.received) + " of " +
                       std::to_string(announced) + " bytes";
    } else {
        result.ok = true;
    }
    return result;
}

FetchResult fetchToString(const std::string& url, const std::string& objectPath, std::string& body,
                          const FetchLimits& limits)
{
    body.clear();
    FetchResult r = fetchToSink(
        url, objectPath,
        [&body](const char* data, std::size_t n) {
            body.append(data, n);
            return true;
        },
        limits);
    if (!r.ok)
        body.clear();
    return r;
}

} // namespace vz::app
