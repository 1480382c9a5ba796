// One HTTP request through libcurl: what the uploader asks of the platform's
// HTTP client (a session with an agent name, a request on a path, header lines
// added if new, a body of known length streamed in pieces, the reply body).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vz::http {

// Time-outs of every request in this process: connecting; a transfer slower
// than a few bytes a second for stallSeconds; and the whole request, reply
// included, which no trickle can stretch: totalSeconds plus the time the body
// takes at the slowest uplink we serve. 60 s, 60 s and 2 minutes unless set
// (tests set short ones).
constexpr long kDefaultTotalSeconds = 120;
constexpr std::uint64_t kSlowestUplinkBytesPerSecond = 16 * 1024;
void setRequestTimeouts(long connectSeconds, long stallSeconds, long totalSeconds = kDefaultTotalSeconds);

// Replies are short texts: one larger than this ends the request as failed.
constexpr std::size_t kReplyLimit = 4u << 20;

class HttpRequest {
public:
    // Fills buf with the next body bytes: the count, 0 at the end, -1 to abandon.
    using BodySource = std::function<long(char* buf, std::size_t cap)>;
    using ReplySink = std::function<void(const char* data, std::size_t count)>;

    HttpRequest(std::string agent, std::string host, unsigned port, std::string verb, std::string path);

    // "Name: value\r\n" lines; a line whose field the request already carries
    // (Host, User-Agent, Accept, Content-Length) is left out.
    void addHeadersIfNew(const std::string& lines);
    // A non-zero flag (set from any thread) abandons the request, also while it
    // waits for the reply.
    void setAbortFlag(const std::atomic<int>* flag) { abort_ = flag; }
    // Sends the request with a body of exactly contentLength bytes and passes the
    // reply body (at most kReplyLimit bytes) to sink. True once the whole reply
    // came, whatever its status; false with errorMessage() on any failure.
    bool send(std::uint64_t contentLength, const BodySource& body, const ReplySink& sink);
    const std::string& errorMessage() const { return error_; }
    long status() const { return status_; }

private:
    std::string agent_, host_, verb_, path_;
    unsigned port_;
    std::string headers_;
    std::string error_;
    long status_ = 0;
    const std::atomic<int>* abort_ = nullptr;
};

}  // namespace vz::http
