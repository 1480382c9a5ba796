#include "net/browser/browser_context.h"

namespace vz::browser {

BrowserContext CurrentBrowserContext(const QString& serverHost, const QString& serverPort)
{
    return {serverHost, serverPort, vz::net::agentIdentity()};
}

} // namespace vz::browser
