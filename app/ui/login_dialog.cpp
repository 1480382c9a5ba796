#include "app/ui/login_dialog.h"

#include "platform/uiservices.h"
#include "app/core/startup_password.h"

#include "ui_login_dialog.h"

#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// The page may only ever show the program's own resources: the bridge must not
// reach anything loaded from elsewhere.
class OwnPagesOnly : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return url.scheme() == QLatin1String("qrc") || (!isMainFrame && url.scheme() == QLatin1String("data"));
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

} // namespace

bool StartupBridge::ok(const QString& password)
{
    if (!vz::app::verifyPassword(record_, password.toStdString())) {
        ++refusals_;
        vz::uiServices().messageBox(nullptr, QStringLiteral("密码错误!"), QStringLiteral("错误"),
                                    vz::MessageButtons::Ok, vz::MessageIcon::Error);
        return false;
    }
    emit admitted();
    return true;
}

void StartupBridge::cancel()
{
    emit cancelled();
}

const QUrl& CDlgLogin::pageUrl()
{
    static const QUrl url(QStringLiteral("qrc:/pages/login.html"));
    return url;
}

CDlgLogin::CDlgLogin(std::string passwordRecord, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::LoginDialog>()),
      bridge_(new StartupBridge(std::move(passwordRecord), this))
{
    ui_->setupUi(this);
    setGeometry(0, 0, 703, 433);
    auto* page = new OwnPagesOnly(ui_->pageView);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("vidazo"), bridge_);
    page->setWebChannel(channel);
    ui_->pageView->setPage(page);
    ui_->pageView->setContextMenuPolicy(Qt::NoContextMenu);
    // Queued: the page's call returns before the dialog and its page go away.
    connect(bridge_, &StartupBridge::admitted, this, &QDialog::accept, Qt::QueuedConnection);
    connect(bridge_, &StartupBridge::cancelled, this, &QDialog::reject, Qt::QueuedConnection);
    page->load(pageUrl());
}

CDlgLogin::~CDlgLogin() = default;

QWebEngineView* CDlgLogin::page() const
{
    return ui_->pageView;
}
