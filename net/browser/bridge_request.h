// The program's own URL scheme over which a page's waiting calls reach the
// browser window: "vidazo://bridge/<method>?t=<token>&a=<arg>&a=<arg>...".
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vz::browser {

inline constexpr char kBridgeScheme[] = "vidazo";

// Registers the scheme with the web engine; must run before the QApplication exists.
void RegisterBridgeScheme();

// "vidazo://bridge/", the base the page script calls.
QString BridgeCallBase();

struct BridgeRequest {
    QString token;
    QString method;
    QStringList args;
};

// nullopt for anything but a well-formed call of the bridge.
std::optional<BridgeRequest> ParseBridgeRequest(const QUrl& url);

} // namespace vz::browser
