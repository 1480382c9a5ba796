// Preloaded into the installed program by the install test, it does what an
// operator would: OK on the start-up page, "新建档案", a name, "保   存", close.
// It reaches the widgets by their object names only; the program knows nothing of it.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>

namespace {

QWidget* visibleTopLevel(const char* objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(objectName))
            return w;
    return nullptr;
}

void step()
{
    static int stage = 0;
    static int ticks = 0;
    if (++ticks > 600) {
        std::fprintf(stderr, "station driver: stuck at stage %d\n", stage);
        std::_Exit(3);
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            std::fprintf(stderr, "station driver: message \"%s\"\n", box->text().toUtf8().constData());
            box->accept();
            return;
        }
    QWidget* main = visibleTopLevel("MainWindow");
    if (stage == 0) {
        if (main) {
            stage = 1;
            return;
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* page = w->isVisible() ? w->findChild<QWebEngineView*>() : nullptr)
                page->page()->runJavaScript(QStringLiteral(
                    "typeof bridge !== 'undefined' && bridge !== null && document.getElementById('ButtonOK').click()"));
        return;
    }
    if (!main)
        return;
    auto button = [main](const char* name) { return main->findChild<QPushButton*>(QLatin1String(name)); };
    auto edit = [main](const char* name) { return main->findChild<QLineEdit*>(QLatin1String(name)); };
    if (stage == 1) {
        button("newRecordButton")->click();
        stage = 2;
    } else if (stage == 2) {
        edit("nameEdit")->setText(QString::fromLocal8Bit(std::getenv("STATION_PERSON")));
        button("saveButton")->click();
        stage = 3;
    } else if (stage == 3) {
        std::printf("station driver: saved \"%s\"\n", edit("folderNameEdit")->text().toUtf8().constData());
        std::fflush(stdout);
        // For a look at the station as installed.
        if (const char* shot = std::getenv("STATION_SCREENSHOT")) {
            main->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("_top.png"));
            if (auto* scroll = main->findChild<QScrollArea*>()) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                main->grab().save(QString::fromLocal8Bit(shot) + QStringLiteral("_bottom.png"));
            }
        }
        stage = 4;
        main->close();
    }
}

void startDriver()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &step);
    timer->start(200);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
