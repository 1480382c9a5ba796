#include "app/ui/library_messages.h"
#include "app/ui/startup.h"
#include "capture/capture_dialogs.h"
#include "library_message.h"

#include <QApplication>

// The libraries find this in the program's global symbols when they have something to say.
VZ_EXTERN_C VZ_EXPORT void VzLibraryMessage(const char* text, const char* caption, int icon)
{
    vz::app::showLibraryMessage(text, caption, icon);
}

int main(int argc, char** argv)
{
    // The start-up page's browser shares its drawing context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vidazo"));
    vz::capture::installCaptureDialogs();
    return vz::app::startProgram();
}
