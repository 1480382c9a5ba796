#include "net/browser/client_pw_dlg.h"

#include "net/browser/browser_page.h"
#include "net/browser/page_script.h"
#include "net/browser/param_slots.h"
#include "net/browser/save_as.h"
#include "net/http/dlg_down.h"
#include "platform/uiservices.h"

#include "ui_browser_dialog.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWebEngineView>
#include <QWindow>

static void initBrowserResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(browser);
}

namespace {

using vz::browser::BridgeRequest;

void InitBrowserResources()
{
    static const bool done = (initBrowserResourcesOutsideNamespace(), true);
    (void)done;
}

// Bitmap 195: the close face.
QImage CloseBitmap()
{
    QImage image(26, 26, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(8, 8, 18, 18);
    painter.drawLine(8, 18, 18, 8);
    return image;
}

// Bitmap 196: the minimise face, white around it (its transparent colour).
QImage MinimiseBitmap()
{
    QImage image(26, 26, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(2, 2, 22, 22), QColor(21, 101, 192));
    painter.fillRect(QRect(7, 15, 12, 3), QColor(250, 250, 250));
    return image;
}

} // namespace

// The window's side of the bridge scheme.
class CClientPWDlg::Endpoint : public vz::browser::BridgeEndpoint {
public:
    explicit Endpoint(CClientPWDlg* dialog) : BridgeEndpoint(dialog), dialog_(dialog) {}

    bool acceptsInitiator(const QUrl& initiator) const override
    {
        const QUrl current = dialog_->page_->url();
        if (!dialog_->policy_.allows(current) || !dialog_->policy_.allows(initiator))
            return false;
        return vz::browser::OriginPolicy::isOwnPage(current) ? vz::browser::OriginPolicy::isOwnPage(initiator)
                                                              : vz::browser::SameOrigin(current, initiator);
    }

    void handle(const BridgeRequest& request, std::function<void(const QString&)> reply) override
    {
        const QStringList& a = request.args;
        const QString& m = request.method;
        // The dialog may be gone once a modal call returns: nothing of it is used after one.
        if (m == QLatin1String("SetParam") && a.size() == 2) {
            vz::browser::SetParams(a[0], a[1]);
            reply({});
        } else if (m == QLatin1String("GetParam") && a.size() == 1) {
            reply(vz::browser::Param(a[0].toUInt()));
        } else if (m == QLatin1String("SetDirty")) {
            dialog_->dirty_ = true;
            reply({});
        } else if (m == QLatin1String("OnSaveAs") && a.size() == 3) {
            reply(QString::number(dialog_->OnSaveAs(a[0], a[1], a[2])));
        } else if (m == QLatin1String("OpenDlg") && a.size() == 3) {
            reply(QString::number(dialog_->OpenDlg(a[0], a[1].toInt(), a[2].toInt())));
        } else if (m == QLatin1String("MOVE")) {
            dialog_->startMove();
            reply({});
        } else if (m == QLatin1String("End") && a.size() == 1) {
            reply({});
            // Queued: the page's call returns before its window goes.
            const int result = a[0].toInt() == kResultOk ? kResultOk : kResultCancel;
            QMetaObject::invokeMethod(dialog_, "done", Qt::QueuedConnection, Q_ARG(int, result));
        } else {
            reply({});
        }
    }

private:
    CClientPWDlg* dialog_;
};

const QUrl& CClientPWDlg::builtInPage()
{
    static const QUrl url(QStringLiteral("qrc:/pages/browser.html"));
    return url;
}

CClientPWDlg::CClientPWDlg(vz::browser::BrowserContext context, const QString& url, int width, int height,
                           QWidget* parent, int depth)
    : QDialog(parent), ui_(std::make_unique<Ui::CClientPWDlg>()), context_(std::move(context)),
      policy_(context_.serverHost, context_.serverPort), depth_(depth)
{
    InitBrowserResources();
    ui_->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowIcon(QIcon(QStringLiteral(":/bitmaps/app_icon.png")));

    page_ = new vz::browser::BrowserPage(&vz::browser::BrowserProfile(), ui_->pageView);
    endpoint_ = new Endpoint(this);
    const auto& agent = context_.agent;
    const vz::browser::PageValues values{QString::fromStdString(agent.id),   QString::fromStdString(agent.userType),
                                         QString::fromStdString(agent.name), QString::fromStdString(agent.personalName),
                                         context_.serverHost,                backRtn_};
    token_ = vz::browser::BridgeHandler().add(endpoint_);
    page_->installScripts(vz::browser::BridgeScript(values, policy_.serverOrigin(), token_));
    ui_->pageView->setPage(page_);
    connect(page_, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);

    ui_->pageView->installEventFilter(this);
    for (QObject* child : ui_->pageView->children())
        watchViewChild(child);

    setupButtons(height > 0);
    if (height > 0) {
        setGeometry(0, 0, width > 0 ? width : this->width(), height);
        ui_->closeButton->move(this->width() - ui_->closeButton->width(), ui_->closeButton->y());
    }
    page_->load(url.isEmpty() ? builtInPage() : QUrl(url, QUrl::TolerantMode));
    if (const QScreen* screen = this->screen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

CClientPWDlg::~CClientPWDlg()
{
    // The page goes before the view that parents it, while the profile is still there.
    ui_->pageView->setPage(nullptr);
    delete page_;
}

QWebEngineView* CClientPWDlg::view() const
{
    return ui_->pageView;
}

CClientPWDlg* CClientPWDlg::showWebService(QWidget* parent, const QString& serverHost, const QString& serverPort)
{
    for (auto* open : parent->findChildren<CClientPWDlg*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (open->isVisible() && open->depth() == 0) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* window = new CClientPWDlg(vz::browser::CurrentBrowserContext(serverHost, serverPort), {}, 0, 0, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

void CClientPWDlg::setupButtons(bool sized)
{
    ui_->minimiseButton->SetOption(CButtonST::OptionBorder, false);
    ui_->minimiseButton->SetOption(CButtonST::OptionFocusRect, false);
    ui_->minimiseButton->SetBitmaps(MinimiseBitmap(), Qt::white);
    ui_->closeButton->SetOption(CButtonST::OptionBorder, false);
    ui_->closeButton->SetOption(CButtonST::OptionFocusRect, false);
    ui_->closeButton->SetBitmaps(CloseBitmap(), QColor());
    ui_->closeButton->setGeometry(1143, ui_->closeButton->y(), 26, 26);
    ui_->minimiseButton->raise();
    ui_->closeButton->raise();
    ui_->minimiseButton->setVisible(!sized);
    connect(ui_->closeButton, &QPushButton::clicked, this, &CClientPWDlg::reject);
    connect(ui_->minimiseButton, &QPushButton::clicked, this, &QWidget::showMinimized);
}

int CClientPWDlg::OnSaveAs(const QString& serverPath, const QString& fileName, const QString& extension)
{
    const auto url = vz::browser::ServerFileUrl(context_.serverHost, context_.serverPort, serverPath);
    if (!url)
        return 0;
    const QString filter = vz::browser::SaveAsFilter(vz::browser::SaveAsFileType(serverPath));
    const auto chosen = vz::uiServices().saveFileName(this, QStringLiteral("另存为"), fileName, filter);
    if (!chosen)
        return 0;
    QPointer<CDlgDown> download = new CDlgDown(*url, vz::browser::WithDefaultExtension(*chosen, extension), this);
    download->exec();
    const bool written = download && download->succeeded();
    delete download.data();
    return written ? 1 : 0;
}

int CClientPWDlg::OpenDlg(const QString& url, int width, int height)
{
    if (depth_ + 1 >= kMaxDepth)
        return kNotOpened;
    const QString target = url.isEmpty() ? QString() : page_->url().resolved(QUrl(url, QUrl::TolerantMode)).toString();
    QPointer<CClientPWDlg> child = new CClientPWDlg(context_, target, width, height, this, depth_ + 1);
    const int result = child->exec();
    delete child.data();
    return result;
}

void CClientPWDlg::startMove()
{
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // No window manager to hand the drag to: follow the pressed button ourselves.
    moving_ = QGuiApplication::mouseButtons() & Qt::LeftButton;
    moveOffset_ = pressedAt_ - frameGeometry().topLeft();
}

bool CClientPWDlg::swallowedKey(const QKeyEvent& event)
{
    const int key = event.key();
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_F5 ||
           (ctrl && (key == Qt::Key_N || key == Qt::Key_F));
}

void CClientPWDlg::watchViewChild(QObject* child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool CClientPWDlg::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == ui_->pageView)
            watchViewChild(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (swallowedKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (moving_) {
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - moveOffset_);
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        pressedAt_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        break;
    case QEvent::MouseButtonRelease:
        moving_ = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CClientPWDlg::reject()
{
    done(kResultCancel);
}

void CClientPWDlg::keyPressEvent(QKeyEvent* event)
{
    if (swallowedKey(*event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
