// What a browser window hands to its pages and passes on to the windows they
// open: the configured server and the logged-in agent.
#pragma once

#include <QString>

namespace vz::browser {

struct BrowserAgent {
    QString id;            // empty: nobody is logged in
    QString name;
    QString personalName;
    QString userType;
};

struct BrowserContext {
    QString serverHost;    // the "IP" setting
    QString serverPort;    // the "端口" setting, decimal text
    BrowserAgent agent;
};

} // namespace vz::browser
