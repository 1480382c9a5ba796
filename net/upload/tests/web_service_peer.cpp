/*
 * Talks to the peer process through files in a shared spool folder: reply files go in, and a log
 * with per-request files comes out. Each call of requests() reads the log again from its start, so
 * a test can poll it while the peer is running.
 */
#include "net/upload/tests/web_service_peer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vz::nettest {
namespace {

// Two digits make one byte, so "4f4b" gives "OK"; an odd last digit is ignored.
std::string unhex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

std::vector<std::string> SpooledRequest::fieldNames() const {
    std::vector<std::string> names;
    for (const auto& p : parts) names.push_back(p.name);
    return names;
}

std::string SpooledRequest::field(const std::string& name) const {
    for (const auto& p : parts)
        if (!p.file && p.name == name) return p.value;
    // Tells an absent field from one that was sent empty.
    return "<missing>";
}

WebServicePeer::WebServicePeer()
    : process_(std::make_unique<PeerProcess>(WEB_SERVICE_PEER_SCRIPT, std::vector<std::string>{"--spool", spool_.path()})) {}

void WebServicePeer::reply(const std::string& route, int status, const std::string& body) {
    WriteFile(spool_.file(route + ".reply.tmp"), std::to_string(status) + "\n" + body);
    // Renaming within one folder is atomic: the peer sees the old reply or the complete new one,
    // never half a file.
    std::rename(spool_.file(route + ".reply.tmp").c_str(), spool_.file(route + ".reply").c_str());
}

void WebServicePeer::silent(const std::string& route) {
    WriteFile(spool_.file(route + ".reply"), "200 silent\n");
}

std::vector<SpooledRequest> WebServicePeer::requests() const {
    std::vector<SpooledRequest> out;
    std::ifstream log(spool_.file("log"));
    // One object serves all log entries, so the parts and the file path are cleared for each.
    SpooledRequest r;
    while (log >> r.number >> r.route) {
        const std::string base = spool_.file(std::to_string(r.number));
        r.path = ReadFile(base + ".path");
        r.parts.clear();
        r.filePath.clear();
        std::istringstream form(ReadFile(base + ".form"));
        std::string kind;
        while (form >> kind) {
            if (kind == "defects") {
                form >> r.defects;
                continue;
            }
            SpooledPart part;
            std::string name, value;
            form >> name;
            if (kind == "file") {
                part.file = true;
                form >> value >> part.contentType >> part.length;
                // Only the first file part's content is made available.
                if (r.filePath.empty()) r.filePath = base + ".file0";
            } else {
                // An empty value leaves nothing after the name on its line.
                std::getline(form, value);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            }
            // Names and values are spooled in hex, so blanks and line breaks inside them cannot
            // upset the word-by-word reading.
            part.name = unhex(name);
            part.value = unhex(value);
            r.parts.push_back(part);
        }
        out.push_back(r);
    }
    return out;
}

std::vector<SpooledRequest> WebServicePeer::requestsOf(const std::string& route) const {
    std::vector<SpooledRequest> out;
    for (auto& r : requests())
        if (r.route == route) out.push_back(r);
    return out;
}

}  // namespace vz::nettest
