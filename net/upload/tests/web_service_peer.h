// The loopback web service of the tests (web_service_peer.py) seen from C++:
// set a route's reply, read back the requests it received.
#pragma once

#include "net/tests/peer_process.h"
#include "net/tests/record_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace vz::nettest {

struct SpooledPart {
    bool file = false;
    std::string name;
    std::string value;        // a field's value, or a file part's filename
    std::string contentType;  // file parts
    long long length = 0;     // file parts
};

struct SpooledRequest {
    int number = 0;
    std::string route;
    std::string path;
    std::vector<SpooledPart> parts;
    int defects = 0;
    std::string filePath;  // the first file part's bytes, when there is one

    std::vector<std::string> fieldNames() const;
    std::string field(const std::string& name) const;
};

class WebServicePeer {
public:
    WebServicePeer();

    unsigned short port() const { return process_->port(); }
    // The reply of one route (see the script's text); body bytes as they are.
    void reply(const std::string& route, int status, const std::string& body);
    void silent(const std::string& route);
    // Every request received so far, in order.
    std::vector<SpooledRequest> requests() const;
    std::vector<SpooledRequest> requestsOf(const std::string& route) const;

private:
    TempFolder spool_;
    std::unique_ptr<PeerProcess> process_;
};

}  // namespace vz::nettest
