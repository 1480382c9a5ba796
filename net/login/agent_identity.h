// Who is logged in to the web service, for the whole process. A successful
// login sets it; the record upload sends it and the browser window hands it to
// its pages. An empty id means that nobody is logged in.
#pragma once

#include <string>

namespace vz::net {

struct AgentIdentity {
    std::string id;            // the reply's "uid"
    std::string name;          // "name", sent as "agentname"
    std::string personalName;  // "xm", sent as "agentxm"
    std::string userType;      // "2" after a login
};

// Each text keeps at most this many GBK bytes, cut between characters.
inline constexpr std::size_t kAgentTextCapacity = 64;

// Copies, safe from any thread.
AgentIdentity agentIdentity();
void setAgentIdentity(const AgentIdentity& identity);
void clearAgentIdentity();
bool agentLoggedIn();

} // namespace vz::net
