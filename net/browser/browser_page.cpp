#include "net/browser/browser_page.h"

#include "net/browser/bridge_request.h"
#include "net/browser/page_script.h"
#include "platform/uiservices.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace vz::browser {

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

void BrowserPage::installScripts(const QString& bridgeScript)
{
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("vidazo-bridge"));
    bridge.setSourceCode(bridgeScript);
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);

    // In the program's own world: pages cannot see or undo it.
    QWebEngineScript head;
    head.setName(QStringLiteral("vidazo-head"));
    head.setSourceCode(HeadRuleScript());
    head.setInjectionPoint(QWebEngineScript::DocumentReady);
    head.setWorldId(QWebEngineScript::ApplicationWorld);
    head.setRunsOnSubFrames(false);

    scripts().clear();
    scripts().insert(bridge);
    scripts().insert(head);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    return url.scheme() != QLatin1String(kBridgeScheme);
}

QWebEnginePage* BrowserPage::createWindow(WebWindowType)
{
    return nullptr;
}

void BrowserPage::javaScriptAlert(const QUrl&, const QString& message)
{
    vz::uiServices().messageBox(QWebEngineView::forPage(this), message, QStringLiteral("Vidazo"),
                                vz::MessageButtons::Ok, vz::MessageIcon::Warning);
}

bool SameOrigin(const QUrl& a, const QUrl& b)
{
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort) == b.port(defaultPort);
}

} // namespace vz::browser
