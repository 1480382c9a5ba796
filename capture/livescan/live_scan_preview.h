// The live-scan dialog's preview: a native child window that the scanner library draws
// into from its own thread. Qt never paints it.
#pragma once

#include <QWidget>

class LiveScanPreview : public QWidget {
    Q_OBJECT
public:
    explicit LiveScanPreview(QWidget* parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {}
};
