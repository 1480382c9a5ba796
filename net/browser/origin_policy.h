// Which pages may reach the program: its own pages and those of the configured
// server's origin. Everything else is shown without the bridge.
#pragma once

#include <QString>
#include <QUrl>

namespace vz::browser {

class OriginPolicy {
public:
    OriginPolicy(const QString& serverHost, const QString& serverPort);

    bool allows(const QUrl& url) const;
    // "http://host:port" (no port when it is 80); empty when the settings name no usable server.
    const QString& serverOrigin() const { return serverOrigin_; }

    static bool isOwnPage(const QUrl& url);

private:
    QString host_;
    int port_ = -1;
    QString serverOrigin_;
};

} // namespace vz::browser
