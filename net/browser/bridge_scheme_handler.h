// Answers the bridge scheme for every browser window. A call is handed to the
// window whose token it carries, and only when the page that made it belongs to
// an origin the window lets through; the answer is sent once the window has
// finished (after a save dialog and download, or a nested window).
#pragma once

#include "net/browser/bridge_request.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class QWebEngineProfile;

namespace vz::browser {

class BridgeEndpoint : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The origin of the page that made the request; it must be the window's page.
    virtual bool acceptsInitiator(const QUrl& initiator) const = 0;
    // Runs outside the request handler; `reply` may be called later, at most once.
    virtual void handle(const BridgeRequest& request, std::function<void(const QString&)> reply) = 0;
};

class BridgeSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit BridgeSchemeHandler(QObject* parent = nullptr);

    // A fresh unguessable token for the endpoint, valid until its destruction.
    QString add(BridgeEndpoint* endpoint);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QHash<QString, QPointer<BridgeEndpoint>> endpoints_;
};

// The profile every browser window's page uses, with the bridge handler installed.
QWebEngineProfile& BrowserProfile();
BridgeSchemeHandler& BridgeHandler();

} // namespace vz::browser
