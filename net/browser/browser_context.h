// What a browser window hands to its pages and passes on to the windows they
// open: the configured server and the logged-in agent.
#pragma once

#include "net/login/agent_identity.h"

#include <QString>

namespace vz::browser {

struct BrowserContext {
    QString serverHost;    // the "IP" setting
    QString serverPort;    // the "端口" setting, decimal text
    vz::net::AgentIdentity agent;
};

// The server given and the agent logged in now.
BrowserContext CurrentBrowserContext(const QString& serverHost, const QString& serverPort);

} // namespace vz::browser
