// One GET of the version check over libcurl: TLS when the scheme says https,
// with the server's certificate and name verified, and a reply taken only when
// it is a 200 whose body arrived whole, as long as its Content-Length says.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vz::app {

struct FetchLimits {
    std::uint64_t maxBytes = 64 * 1024;  // a larger announced or received body is refused
    long connectTimeoutMs = 20000;
    long stallSeconds = 60;              // a transfer that moves nothing this long is given up
    std::string extraCaFile;             // one more certificate authority beside the system's
    const std::atomic<bool>* stop = nullptr;  // set: the transfer ends soon after
};

struct FetchResult {
    bool ok = false;
    long status = 0;
    std::string error;  // empty when ok
};

// Receives the body piece by piece; false abandons the transfer.
using FetchSink = std::function<bool(const char* data, std::size_t count)>;

// GET objectPath from the server of `url` ("http://host[:port]" or "https://...";
// its own path is not used). Only http and https are spoken, and redirects are
// not followed. A reply without Content-Length is refused.
FetchResult fetchToSink(const std::string& url, const std::string& objectPath, const FetchSink& sink,
                        const FetchLimits& limits);

// The same into memory.
FetchResult fetchToString(const std::string& url, const std::string& objectPath, std::string& body,
                          const FetchLimits& limits);

} // namespace vz::app
