// The page of a browser window: no pop-up windows, alerts as ordinary message
// boxes, and the bridge scheme never shown as a page.
#pragma once

#include <QWebEnginePage>

namespace vz::browser {

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile* profile, QObject* parent);

    // Puts the bridge (with the window's token and the getters' values) and the
    // header rule into every document this page shows from now on.
    void installScripts(const QString& bridgeScript);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
};

// Same scheme, host and port (80 for http when none is given).
bool SameOrigin(const QUrl& a, const QUrl& b);

} // namespace vz::browser
