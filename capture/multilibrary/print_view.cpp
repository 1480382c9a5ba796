#include "capture/multilibrary/print_view.h"

#include <QPainter>

PrintView::PrintView(QWidget* parent) : QWidget(parent) {}

void PrintView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void PrintView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inside, Qt::white);
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(inside, image_);
    }
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
