#include "net/browser/bridge_scheme_handler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

namespace vz::browser {

BridgeSchemeHandler::BridgeSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

QString BridgeSchemeHandler::add(BridgeEndpoint* endpoint)
{
    QString token;
    do {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        token.clear();
        for (quint32 w : words)
            token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    } while (endpoints_.contains(token));
    endpoints_.insert(token, endpoint);
    connect(endpoint, &QObject::destroyed, this, [this, token] { endpoints_.remove(token); });
    return token;
}

void BridgeSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const auto request = ParseBridgeRequest(job->requestUrl());
    if (job->requestMethod() != "GET" || !request) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    const QPointer<BridgeEndpoint> endpoint = endpoints_.value(request->token);
    if (!endpoint || !endpoint->acceptsInitiator(job->initiator())) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QPointer<QWebEngineUrlRequestJob> pending(job);
    // The window may run a modal loop for the call: not inside the engine's callback.
    QTimer::singleShot(0, endpoint, [endpoint, pending, request = *request] {
        endpoint->handle(request, [pending](const QString& text) {
            if (!pending)
                return;
            auto* body = new QBuffer(pending);
            body->setData(text.toUtf8());
            pending->reply("text/plain;charset=utf-8", body);
        });
    });
    // The endpoint may vanish before its turn: the page is gone with it then.
}

QWebEngineProfile& BrowserProfile()
{
    static QWebEngineProfile* profile = [] {
        // Off the record: nothing of the web service's pages is kept on disk.
        auto* p = new QWebEngineProfile(QCoreApplication::instance());
        p->installUrlSchemeHandler(kBridgeScheme, &BridgeHandler());
        return p;
    }();
    return *profile;
}

BridgeSchemeHandler& BridgeHandler()
{
    static BridgeSchemeHandler* handler = new BridgeSchemeHandler(QCoreApplication::instance());
    return *handler;
}

} // namespace vz::browser
