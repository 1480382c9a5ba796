// Dialog 194: the web service's pages inside the program. A page reaches the
// program through window.external (agent identity, server, the shared
// parameter slots, downloads with a save dialog, nested windows, moving) when
// it is one of the program's own pages or comes from the configured server.
#pragma once

#include "net/browser/browser_context.h"
#include "net/browser/bridge_scheme_handler.h"
#include "net/browser/origin_policy.h"

#include <QDialog>
#include <QPoint>
#include <QPointer>

#include <memory>

namespace Ui { class CClientPWDlg; }
class QWebEngineView;

namespace vz::browser { class BrowserPage; }

class CClientPWDlg : public QDialog {
    Q_OBJECT
public:
    // An empty url shows the built-in page; a height other than 0 sizes the
    // window to width x height (0 width: its own). `depth` counts the windows
    // opened from pages above this one.
    CClientPWDlg(vz::browser::BrowserContext context, const QString& url = {}, int width = 0, int height = 0,
                 QWidget* parent = nullptr, int depth = 0);
    ~CClientPWDlg() override;

    // Windows a page may open inside one another before OpenDlg refuses.
    static constexpr int kMaxDepth = 8;
    // The results a page sees from OpenDlg: its "ButtonOK", and every other way out.
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    // OpenDlg's answer when no further window may open.
    static constexpr int kNotOpened = -1;

    static const QUrl& builtInPage();

    // The main window's web-service window: shown modeless over `parent` on the
    // built-in page for the agent logged in now; one that is open already is raised.
    static CClientPWDlg* showWebService(QWidget* parent, const QString& serverHost, const QString& serverPort);

    QWebEngineView* view() const;
    Ui::CClientPWDlg& ui() { return *ui_; }
    bool dirty() const { return dirty_; }
    const QString& backRtn() const { return backRtn_; }
    int depth() const { return depth_; }
    // The key the page's bridge carries; a call without it is refused.
    const QString& bridgeToken() const { return token_; }

    // The page's calls, as the bridge runs them.
    int OnSaveAs(const QString& serverPath, const QString& fileName, const QString& extension);
    int OpenDlg(const QString& url, int width, int height);
    void startMove();

public slots:
    void reject() override;  // ends with kResultCancel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Endpoint;
    void setupButtons(bool sized);
    void watchViewChild(QObject* child);
    static bool swallowedKey(const QKeyEvent& event);

    std::unique_ptr<Ui::CClientPWDlg> ui_;
    vz::browser::BrowserContext context_;
    vz::browser::OriginPolicy policy_;
    vz::browser::BrowserPage* page_ = nullptr;
    Endpoint* endpoint_ = nullptr;
    QString token_;
    int depth_ = 0;
    bool dirty_ = false;
    QString backRtn_;
    bool moving_ = false;
    QPoint pressedAt_;   // global position of the last press in the page
    QPoint moveOffset_;
};
