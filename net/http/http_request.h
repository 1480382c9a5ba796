// One HTTP request through libcurl: what the uploader asks of the platform's
// HTTP client (a session with an agent name, a request on a path, header lines
// added if new, a body of known length streamed in pieces, the reply body).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vz::http {

class HttpRequest {
public:
    // Fills buf with the next body bytes: the count, 0 at the end, -1 to abandon.
    using BodySource = std::function<long(char* buf, std::size_t cap)>;
    using ReplySink = std::function<void(const char* data, std::size_t count)>;

    HttpRequest(std::string agent, std::string host, unsigned port, std::string verb, std::string path);

    // "Name: value\r\n" lines; a line whose field the request already carries
    // (Host, User-Agent, Accept, Content-Length) is left out.
    void addHeadersIfNew(const std::string& lines);
    // Sends the request with a body of exactly contentLength bytes and passes the
    // reply body to sink. False with errorMessage() on any failure.
    bool send(std::uint64_t contentLength, const BodySource& body, const ReplySink& sink);
    const std::string& errorMessage() const { return error_; }
    long status() const { return status_; }

private:
    std::string agent_, host_, verb_, path_;
    unsigned port_;
    std::string headers_;
    std::string error_;
    long status_ = 0;
};

}  // namespace vz::http
