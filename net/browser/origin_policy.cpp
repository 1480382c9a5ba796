/*
 * Reduces the configured host and port to one normalised http origin, then compares page URLs with
 * it. When the constructor returns early the port stays at -1, and allows() then accepts nothing
 * but qrc pages.
 */
#include "net/browser/origin_policy.h"

namespace vz::browser {

OriginPolicy::OriginPolicy(const QString& serverHost, const QString& serverPort)
{
    bool numeric = false;
    const int port = serverPort.trimmed().toInt(&numeric);
    // QUrl normalises the host the way page URLs are normalised (case, IDN).
    QUrl probe;
    probe.setScheme(QStringLiteral("http"));
    probe.setHost(serverHost.trimmed(), QUrl::StrictMode);
    if (!numeric || port <= 0 || port > 65535 || !probe.isValid() || probe.host().isEmpty())
        return;
    host_ = probe.host();
    port_ = port;
    if (port != 80)
        probe.setPort(port);
    serverOrigin_ = probe.toString(QUrl::FullyEncoded);
}

bool OriginPolicy::isOwnPage(const QUrl& url)
{
    return url.scheme() == QLatin1String("qrc");
}

bool OriginPolicy::allows(const QUrl& url) const
{
    if (isOwnPage(url))
        return true;
    return port_ > 0 && url.scheme() == QLatin1String("http") && url.host() == host_ && url.port(80) == port_;
}

} // namespace vz::browser
