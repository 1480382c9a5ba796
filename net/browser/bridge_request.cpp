#include "net/browser/bridge_request.h"

#include <QUrlQuery>
#include <QWebEngineUrlScheme>

namespace vz::browser {

void RegisterBridgeScheme()
{
    static const bool done = [] {
        QWebEngineUrlScheme scheme(kBridgeScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // Cors: the server's pages call it from their own origin.
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    (void)done;
}

QString BridgeCallBase()
{
    return QString::fromLatin1(kBridgeScheme) + QStringLiteral("://bridge/");
}

std::optional<BridgeRequest> ParseBridgeRequest(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kBridgeScheme) || url.host() != QLatin1String("bridge"))
        return std::nullopt;
    BridgeRequest request;
    request.method = url.path().mid(1);
    if (request.method.isEmpty() || request.method.contains(QLatin1Char('/')))
        return std::nullopt;
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    if (items.isEmpty() || items.first().first != QLatin1String("t") || items.first().second.isEmpty())
        return std::nullopt;
    request.token = items.first().second;
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (items[i].first != QLatin1String("a"))
            return std::nullopt;
        request.args << items[i].second;
    }
    return request;
}

} // namespace vz::browser
