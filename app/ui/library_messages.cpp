#include "app/ui/library_messages.h"

#include "library_message.h"
#include "platform/uiservices.h"

#include <QCoreApplication>
#include <QThread>

namespace vz::app {

void showLibraryMessage(const char* text, const char* caption, int icon)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !text)
        return;
    const QString t = QString::fromUtf8(text);
    const QString c = QString::fromUtf8(caption ? caption : "");
    MessageIcon i = MessageIcon::None;
    switch (icon) {
    case VZ_MESSAGE_ICON_INFORMATION: i = MessageIcon::Information; break;
    case VZ_MESSAGE_ICON_WARNING: i = MessageIcon::Warning; break;
    case VZ_MESSAGE_ICON_ERROR: i = MessageIcon::Error; break;
    default: break;
    }
    auto show = [t, c, i] { uiServices().messageBox(nullptr, t, c, MessageButtons::Ok, i); };
    // A library thread may be one the interface thread is waiting for: queue, never block.
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

} // namespace vz::app
