#include "capture/photo/camera_preview.h"

#include <QPainter>

CameraPreview::CameraPreview(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CameraPreview::setFrame(const QImage& frame)
{
    frame_ = frame;
    update();
}

void CameraPreview::setMask(const QImage& mask)
{
    mask_ = mask;
    update();
}

QRect CameraPreview::maskRect() const
{
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    if (mask_.isNull() || inside.isEmpty())
        return {};
    const QSize size = mask_.size().scaled(inside.size(), Qt::KeepAspectRatio);
    return QRect(inside.topLeft() + QPoint((inside.width() - size.width()) / 2,
                                           (inside.height() - size.height()) / 2),
                 size);
}

void CameraPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), Qt::black);
    if (!frame_.isNull())
        painter.drawImage(inside, frame_);
    if (!mask_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(maskRect(), mask_);   // blended by the PNG's own alpha
    }
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
