#include "app/ui/startup.h"
#include "capture/capture_dialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The start-up page's browser shares its drawing context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vidazo"));
    vz::capture::installCaptureDialogs();
    return vz::app::startProgram();
}
