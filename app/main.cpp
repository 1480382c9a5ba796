#include "app/ui/library_messages.h"
#include "app/ui/startup.h"
#include "capture/capture_dialogs.h"
#include "library_message.h"
#include "net/browser/bridge_request.h"

#include <QApplication>

// The libraries find this in the program's global symbols when they have something to say.
VZ_EXTERN_C VZ_EXPORT void VzLibraryMessage(const char* text, const char* caption, int icon)
{
    vz::app::showLibraryMessage(text, caption, icon);
}

int main(int argc, char** argv)
{
    // The web-service pages reach the program over its own scheme, known to the engine before it starts.
    vz::browser::RegisterBridgeScheme();
    // The start-up page's browser shares its drawing context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vidazo"));
    vz::capture::installCaptureDialogs();
    return vz::app::startProgram();
}
